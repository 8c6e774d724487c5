#pragma once

#include "chat/composer/win_composer_draft.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class QPlainTextEdit;

namespace orvane {

struct SkinPalette;

// The text operations of the desktop composers' Ctrl chords, on the system clipboard.
// Copies the selected text as plain text; nothing without a selection.
void winComposerCopy(QPlainTextEdit *field);
void winComposerSelectAll(QPlainTextEdit *field);
// Replaces the selection with the clipboard's plain text as it is (no trimming, no cut);
// nothing when the clipboard holds no text. The caret ends right after the pasted text.
void winComposerPasteText(QPlainTextEdit *field);

// The clipboard and selection chords both desktop composers share: pasting images (or text when
// the clipboard holds none that `readImages` gives, or reading it fails), select all, copy, paste
// text. True when `decision` is one of them and it was carried out.
struct WinComposerChordActions
{
    QPlainTextEdit *field = nullptr;
    bool imagesOn = false;
    std::function<QList<WinComposerImage>()> readImages;
    std::function<void(QList<WinComposerImage>)> pasteImages;
};
enum class WinComposerKeyDecision;
bool runWinComposerChord(WinComposerKeyDecision decision, const WinComposerChordActions &actions);

// Large clipboard bitmaps become PNG images (new ids); everything else stays, in order.
QCoro::Task<QList<WinComposerImage>> normalizeComposerClipboard(QList<WinComposerImage> images);

// Draft previews: 56 by 56, cropped to fill.
inline constexpr int kComposerThumbSize = 56;
// A neutral box with an image mark, while a preview is not ready or cannot be had.
QImage composerThumbFallback(const SkinPalette &palette);
// The image file at `path` decoded at about `edge` pixels (clamped to 1..240); the fallback
// for a blank path or a file that cannot be decoded.
QImage composerPathThumb(const QImage &fallback, const QString &path, int edge = kComposerThumbSize);
// A pasted image from its bytes; a dropped one is previewed from its file by the caller.
QImage composerImagePreview(const WinComposerImage &image, const QImage &fallback, int edge = kComposerThumbSize);

} // namespace orvane
