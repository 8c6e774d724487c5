/*
 * Carries out the composer's clipboard work on a plain text field and makes the small pictures for
 * its draft images. A key decision made elsewhere enters through runWinComposerChord, which passes
 * it on to the copy, select or paste helpers. Pasted images can go through
 * normalizeComposerClipboard, and the preview functions turn an image's path or bytes into a
 * square, with a drawn placeholder when that fails.
 */
#include "chat/composer/dsk_composer_text.h"

#include "chat/composer/win_composer_keys.h"

#include "ui/theme/app_colors.h"
#include "chat/composer/clipboard_bmp_png.h"
#include "media/pictures/bounded_picture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace orvane {

void winComposerCopy(QPlainTextEdit *field)
{
    if (!field)
        return;
    const QTextCursor cursor = field->textCursor();
    // Without a selection the clipboard keeps what it had.
    if (!cursor.hasSelection())
        return;
    QString selected = cursor.selectedText();
    // The document marks its line breaks with paragraph separators.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    if (selected.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selected);
}

void winComposerSelectAll(QPlainTextEdit *field)
{
    if (field)
        field->selectAll();
}

// Returns true when the decision was one of the chords here, even if a read-only field meant
// nothing was pasted, and false for any other decision. The paste cases use the field directly, so
// it must be set.
bool runWinComposerChord(WinComposerKeyDecision decision, const WinComposerChordActions &actions)
{
    QPlainTextEdit *field = actions.field;
    switch (decision) {
    case WinComposerKeyDecision::pasteImage: {
        QList<WinComposerImage> images;
        if (actions.readImages && actions.imagesOn) {
            try {
                images = actions.readImages();
            } catch (...) {
                images.clear(); // an unreadable clipboard pastes text
            }
        }
        // Images win over text. With none read, images switched off or no handler to take them,
        // the same chord pastes the clipboard's text.
        if (!images.isEmpty() && actions.pasteImages)
            actions.pasteImages(std::move(images));
        else if (!field->isReadOnly())
            winComposerPasteText(field);
        return true;
    }
    case WinComposerKeyDecision::selectAll: winComposerSelectAll(field); return true;
    case WinComposerKeyDecision::copy: winComposerCopy(field); return true;
    case WinComposerKeyDecision::pasteText:
        if (!field->isReadOnly())
            winComposerPasteText(field);
        return true;
    default: return false;
    }
}

void winComposerPasteText(QPlainTextEdit *field)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!field || !clipboard)
        return;
    const QString text = clipboard->text();
    if (text.isEmpty())
        return;
    QTextCursor cursor = field->textCursor();
    // Inserting through the cursor replaces the selection, as a normal paste does. textCursor()
    // returned a copy, so it has to be set back on the field.
    cursor.insertText(text);
    field->setTextCursor(cursor);
    field->ensureCursorVisible();
}

// Takes the list by value because the coroutine suspends inside the loop, and a reference could
// outlive the caller's list.
QCoro::Task<QList<WinComposerImage>> normalizeComposerClipboard(QList<WinComposerImage> images)
{
    QList<WinComposerImage> normalized;
    normalized.reserve(images.size());
    for (const WinComposerImage &image : images) {
        auto converting = transcodeClipboardBmp(image.bytes, image.name);
        const std::optional<std::pair<QByteArray, QString>> png = co_await converting;
        if (png) {
            // A converted picture has new bytes and a new name, so its id is computed again from
            // them. Images that yield no conversion pass through unchanged, and the order is kept.
            normalized.append(WinComposerImage{winComposerImageId(png->first.size(), QString(), png->second), png->first,
                                               png->second, QString(), 0});
        } else {
            normalized.append(image);
        }
    }
    co_return normalized;
}

QImage composerThumbFallback(const SkinPalette &palette)
{
    QImage box(kComposerThumbSize, kComposerThumbSize, QImage::Format_ARGB32_Premultiplied);
    box.fill(palette.neutralFill);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette.textHint, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The frame is centred on (28, 28), so the drawing suits a 56 pixel box; these coordinates do
    // not follow kComposerThumbSize.
    const QRectF frame(17, 19, 22, 18);
    painter.drawRoundedRect(frame, 3, 3);
    painter.drawEllipse(QPointF(23.5, 24.5), 2, 2);
    painter.drawPolyline(QPolygonF({QPointF(18, 35), QPointF(26, 28), QPointF(31, 32), QPointF(34, 29), QPointF(38, 33)}));
    return box;
}

// The picture is whatever was pasted or dropped: its header is checked before it costs memory.
QImage composerPathThumb(const QImage &fallback, const QString &path, int edge)
{
    if (path.trimmed().isEmpty())
        return fallback;
    // The edge is clamped to 1 to 240: 0 becomes 1 and 500 becomes 240, which bounds the size of
    // the result.
    const QImage image = media::BoundedPicture::fromFile(path.trimmed()).readFilledSquare(qBound(1, edge, 240));
    return image.isNull() ? fallback : image;
}

QImage composerImagePreview(const WinComposerImage &image, const QImage &fallback, int edge)
{
    // A path takes precedence over the bytes. If the file cannot be read, the fallback is shown
    // and the bytes are not tried.
    if (!image.sourcePath.isEmpty())
        return composerPathThumb(fallback, image.sourcePath, edge);
    const QImage decoded = media::BoundedPicture::fromBytes(image.bytes).readFilledSquare(qBound(1, edge, 240));
    return decoded.isNull() ? fallback : decoded;
}

} // namespace orvane
