#pragma once

#include <QString>

class QKeyEvent;
#include <optional>

namespace orvane {

// The desktop composer generations; this build compiles in richeditor.
enum class WinComposerKind { simple, textarea, richeditor };

// What one key press in a desktop composer comes to.
enum class WinComposerKeyDecision {
    ignore,     // left to the text field
    newline,    // a line break, inserted by the text field
    send,
    swallow,    // consumed, nothing happens
    pasteImage, // clipboard images when there are any, else text
    selectAll,
    copy,
    pasteText,
};

// One key press as the policy sees it; `key` is a Qt::Key value.
struct WinComposerKeyPress
{
    int key = 0;
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool canSend = false;    // a send would be accepted now
    bool imagePaste = false; // the caller takes clipboard images
    bool imeActive = false;  // an input-method composition is running
};

// The policy's view of a key event in a composer field, with what the composer knows.
WinComposerKeyPress winComposerKeyPressOf(const QKeyEvent &event, bool canSend, bool imagePaste, bool imeActive);

// `text` trimmed and lower-cased: "simple", "textarea", anything else richeditor.
WinComposerKind parseWinComposerText(const QString &text);
// The compiled-in kind.
WinComposerKind parseWinComposer();
bool useDesktopChatComposer(bool desktop);
// Clipboard images, the image tool and draft images: only the richeditor kind.
bool desktopComposerImages(std::optional<WinComposerKind> kind = std::nullopt);

// The brand's choice: true when Enter sends and Shift+Enter breaks the line.
bool composerSendsOnEnter();
QString composerSendChord(bool sendsOnEnter);
QString composerSendChord();
QString composerNewlineChord(bool sendsOnEnter);
QString composerNewlineChord();

// The one key policy of every desktop composer (and of the shell's Enter shortcut).
WinComposerKeyDecision decideWinComposerKey(const WinComposerKeyPress &press, bool sendsOnEnter);
WinComposerKeyDecision decideWinComposerKey(const WinComposerKeyPress &press);

} // namespace orvane
