/*
 * Decides what a key press in a composer means, without touching the text field or the clipboard.
 * A Qt key event is first reduced to a plain struct, and the policy maps that struct to a decision
 * the caller carries out. Whether Enter or Shift+Enter sends comes from the current brand; the
 * overloads without that flag look it up on each call, and the chord labels are built from the
 * same flag so that they agree with the policy.
 */
#include "chat/composer/win_composer_keys.h"

#include "core/base/brand.h"

#include <QKeyEvent>
#include <QtCore/qnamespace.h>

namespace orvane {

namespace {

const char kCompiledComposerKind[] = "richeditor";

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

WinComposerKind parseWinComposerText(const QString &text)
{
    const QString kind = text.trimmed().toLower();
    if (kind == QLatin1String("simple"))
        return WinComposerKind::simple;
    if (kind == QLatin1String("textarea"))
        return WinComposerKind::textarea;
    return WinComposerKind::richeditor;
}

WinComposerKind parseWinComposer() { return parseWinComposerText(QString::fromLatin1(kCompiledComposerKind)); }

bool useDesktopChatComposer(bool desktop) { return desktop && parseWinComposer() != WinComposerKind::simple; }

bool desktopComposerImages(std::optional<WinComposerKind> kind)
{
    // An empty `kind` falls back to the compiled-in one.
    return kind.value_or(parseWinComposer()) == WinComposerKind::richeditor;
}

bool composerSendsOnEnter() { return Brand::current().composerSendsOnEnter; }

QString composerSendChord(bool sendsOnEnter)
{
    return sendsOnEnter ? QStringLiteral("Enter") : QStringLiteral("Shift + Enter");
}

QString composerSendChord() { return composerSendChord(composerSendsOnEnter()); }

QString composerNewlineChord(bool sendsOnEnter)
{
    // Ctrl+Enter and Alt+Enter also break the line, but the label leaves them out.
    return sendsOnEnter ? QStringLiteral("Shift + Enter") : QStringLiteral("Enter");
}

QString composerNewlineChord() { return composerNewlineChord(composerSendsOnEnter()); }

WinComposerKeyDecision decideWinComposerKey(const WinComposerKeyPress &press, bool sendsOnEnter)
{
    if (isEnterKey(press.key)) {
        // An Enter that confirms a composition belongs to the input method.
        if (press.imeActive)
            return WinComposerKeyDecision::ignore;
        // Shift equal to the flag means the non-sending chord. With sendsOnEnter true, plain Enter
        // gives false == true and goes on to send, while Shift+Enter gives true == true and breaks
        // the line; with the flag false the two swap.
        if (press.shift == sendsOnEnter || press.control || press.alt)
            return WinComposerKeyDecision::newline;
        // A sending chord that cannot send now is consumed, so it does not slip a line break into
        // the text.
        return press.canSend ? WinComposerKeyDecision::send : WinComposerKeyDecision::swallow;
    }
    // Only Ctrl alone passes. Windows reports AltGr as Ctrl+Alt, so the Alt test also leaves
    // characters typed with AltGr to the field.
    if (press.imeActive || !press.control || press.shift || press.alt)
        return WinComposerKeyDecision::ignore;
    switch (press.key) {
    case Qt::Key_A:
        return WinComposerKeyDecision::selectAll;
    case Qt::Key_C:
        return WinComposerKeyDecision::copy;
    case Qt::Key_V:
        return press.imagePaste ? WinComposerKeyDecision::pasteImage : WinComposerKeyDecision::pasteText;
    default:
        return WinComposerKeyDecision::ignore;
    }
}

WinComposerKeyDecision decideWinComposerKey(const WinComposerKeyPress &press)
{
    return decideWinComposerKey(press, composerSendsOnEnter());
}

WinComposerKeyPress winComposerKeyPressOf(const QKeyEvent &event, bool canSend, bool imagePaste, bool imeActive)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    WinComposerKeyPress press;
    press.key = event.key();
    press.alt = modifiers.testFlag(Qt::AltModifier);
    press.control = modifiers.testFlag(Qt::ControlModifier);
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    press.canSend = canSend;
    press.imagePaste = imagePaste;
    press.imeActive = imeActive;
    return press;
}

} // namespace orvane
