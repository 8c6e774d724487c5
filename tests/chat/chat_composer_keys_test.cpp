/*
 * Pins down what the composer does with each key press, without a widget or an event loop. A test
 * fills a WinComposerKeyPress, hands it to decideWinComposerKey together with the sends-on-Enter
 * setting, and compares the returned decision. The tables run under both values of that setting,
 * and the later tests check that the chord labels and the built-in default agree with those
 * decisions.
 */
#include "chat/composer/win_composer_keys.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using Decision = WinComposerKeyDecision;

// One row of the Enter table. The rows that break the line all have canSend set, so a newline
// there comes from the chord and not from an empty draft.
struct EnterCase
{
    const char *name;
    bool sendsOnEnter;
    bool shift;
    bool control;
    bool alt;
    bool canSend;
    Decision expected;
};

// Leaves imagePaste and imeActive at their defaults. The key is a parameter so that one row can be
// replayed for both Enter keys.
WinComposerKeyPress enterPress(const EnterCase &c, int key = Qt::Key_Return)
{
    WinComposerKeyPress press;
    press.key = key;
    press.shift = c.shift;
    press.control = c.control;
    press.alt = c.alt;
    press.canSend = c.canSend;
    return press;
}

TEST(ChatComposerKeys, EnterFollowsTheBrandChord)
{
    // One chord sends under each setting, and Control or Alt added to it turns it into a line
    // break: with sendsOnEnter false, Shift+Enter sends but Ctrl+Shift+Enter does not. A false
    // canSend turns send into swallow, so the sending chord never falls back to inserting a line.
    const EnterCase cases[] = {
        // Shift+Enter sends (the built-in brand).
        {"enter breaks the line", false, false, false, false, true, Decision::newline},
        {"shift+enter sends", false, true, false, false, true, Decision::send},
        {"shift+enter with nothing to send is swallowed", false, true, false, false, false, Decision::swallow},
        {"ctrl+enter breaks the line", false, false, true, false, true, Decision::newline},
        {"ctrl+shift+enter breaks the line", false, true, true, false, true, Decision::newline},
        {"alt+shift+enter breaks the line", false, true, false, true, true, Decision::newline},
        // Enter sends.
        {"enter sends", true, false, false, false, true, Decision::send},
        {"enter with nothing to send is swallowed", true, false, false, false, false, Decision::swallow},
        {"shift+enter breaks the line", true, true, false, false, true, Decision::newline},
        {"alt+enter breaks the line", true, false, false, true, true, Decision::newline},
        {"ctrl+enter breaks the line", true, false, true, false, true, Decision::newline},
    };
    for (const EnterCase &c : cases) {
        EXPECT_EQ(decideWinComposerKey(enterPress(c), c.sendsOnEnter), c.expected) << c.name;
        // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so both have
        // to be checked.
        EXPECT_EQ(decideWinComposerKey(enterPress(c, Qt::Key_Enter), c.sendsOnEnter), c.expected)
            << c.name << " (keypad)";
    }
}

TEST(ChatComposerKeys, EnterDuringACompositionIsLeftToTheInputMethod)
{
    for (const bool sendsOnEnter : {false, true}) {
        // The low three bits stand for Shift, Control and Alt, so 0 to 7 covers every combination;
        // 5 is Shift+Alt.
        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            WinComposerKeyPress press;
            press.key = Qt::Key_Return;
            press.shift = modifiers & 1;
            press.control = modifiers & 2;
            press.alt = modifiers & 4;
            press.canSend = true;
            // With canSend set, Shift+Enter would otherwise send under the built-in setting, so
            // ignore has to come from the running composition.
            press.imeActive = true;
            EXPECT_EQ(decideWinComposerKey(press, sendsOnEnter), Decision::ignore)
                << "sendsOnEnter " << sendsOnEnter << " modifiers " << modifiers;
        }
    }
}

TEST(ChatComposerKeys, ControlChordsOnlyWithoutOtherModifiers)
{
    struct Case
    {
        const char *name;
        int key;
        bool control, shift, alt, imagePaste, imeActive;
        Decision expected;
    };
    // The imagePaste flag only chooses between the two paste decisions of a bare Ctrl+V. It does
    // not make V with other modifiers, or V alone, into a paste.
    const Case cases[] = {
        {"ctrl+a", Qt::Key_A, true, false, false, false, false, Decision::selectAll},
        {"ctrl+c", Qt::Key_C, true, false, false, false, false, Decision::copy},
        {"ctrl+v with images", Qt::Key_V, true, false, false, true, false, Decision::pasteImage},
        {"ctrl+v without images", Qt::Key_V, true, false, false, false, false, Decision::pasteText},
        {"ctrl+shift+v", Qt::Key_V, true, true, false, true, false, Decision::ignore},
        {"ctrl+alt+v", Qt::Key_V, true, false, true, true, false, Decision::ignore},
        {"plain v", Qt::Key_V, false, false, false, true, false, Decision::ignore},
        {"ctrl+v during a composition", Qt::Key_V, true, false, false, true, true, Decision::ignore},
        {"ctrl+x", Qt::Key_X, true, false, false, false, false, Decision::ignore},
    };
    for (const Case &c : cases) {
        WinComposerKeyPress press;
        press.key = c.key;
        press.control = c.control;
        press.shift = c.shift;
        press.alt = c.alt;
        press.imagePaste = c.imagePaste;
        press.imeActive = c.imeActive;
        for (const bool sendsOnEnter : {false, true})
            EXPECT_EQ(decideWinComposerKey(press, sendsOnEnter), c.expected) << c.name;
    }
}

TEST(ChatComposerKeys, ChordLabelsAreTheTwoDifferentChords)
{
    for (const bool sendsOnEnter : {false, true}) {
        // Two labels that contain two different texts must hold one each, so this also proves that
        // send and newline never share a chord.
        const QStringList labels{composerSendChord(sendsOnEnter), composerNewlineChord(sendsOnEnter)};
        EXPECT_TRUE(labels.contains(QStringLiteral("Enter")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Shift + Enter")));
    }
    // The built-in brand sends with Shift+Enter.
    EXPECT_FALSE(composerSendsOnEnter());
    EXPECT_EQ(composerSendChord(), QStringLiteral("Shift + Enter"));
    EXPECT_EQ(composerNewlineChord(), QStringLiteral("Enter"));
    WinComposerKeyPress shiftEnter;
    shiftEnter.key = Qt::Key_Return;
    shiftEnter.shift = true;
    shiftEnter.canSend = true;
    // Called without the setting, the decision must use the same default as the labels, or the
    // composer would advertise a chord that does not send.
    EXPECT_EQ(decideWinComposerKey(shiftEnter), Decision::send);
}

TEST(ChatComposerKeys, ComposerKindSwitch)
{
    // Surrounding spaces and letter case do not matter, and text that names no known kind falls
    // back to richeditor.
    EXPECT_EQ(parseWinComposerText(QStringLiteral(" Simple ")), WinComposerKind::simple);
    EXPECT_EQ(parseWinComposerText(QStringLiteral("TEXTAREA")), WinComposerKind::textarea);
    EXPECT_EQ(parseWinComposerText(QStringLiteral("anything")), WinComposerKind::richeditor);
    EXPECT_EQ(parseWinComposer(), WinComposerKind::richeditor);
    EXPECT_TRUE(useDesktopChatComposer(true));
    EXPECT_FALSE(useDesktopChatComposer(false));
    EXPECT_TRUE(desktopComposerImages());
    EXPECT_FALSE(desktopComposerImages(WinComposerKind::textarea));
}

} // namespace
} // namespace orvane::test
