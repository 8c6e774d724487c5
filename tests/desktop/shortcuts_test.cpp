/*
 * Exercises shortcut lookup, the Enter decision and list stepping as plain function calls, with no
 * window or event loop. A map built by dskShortcutIntents is handed to dskShortcutFor together
 * with a key and its modifiers, and the answer is either an intent or nothing. Expected values sit
 * in tables, so covering another key or rule mostly means another row, plus the size checks when a
 * shortcut is added.
 */
#include "desktop/shortcuts/dsk_shortcuts.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct ShortcutKeyCase
{
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // Expected answers to the same press from the map built with true and from the one built with
    // false; nullopt means the press raises no intent.
    std::optional<DskShortcutIntent> withEnter;
    std::optional<DskShortcutIntent> withoutEnter;
};

constexpr Qt::KeyboardModifiers kShortcutNoMods{};
const Qt::KeyboardModifiers kShortcutCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kShortcutShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kShortcutCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST(DskShortcutsTest, KeysRaiseIntentsOnlyWithExactlyTheirModifiers)
{
    using Id = DskShortcutId;
    // The flag tells the two sends apart: it is true when Shift was held.
    const DskShortcutIntent sendPlain{Id::send, false};
    const DskShortcutIntent sendShift{Id::send, true};
    const ShortcutKeyCase cases[] = {
        {"Ctrl+N", Qt::Key_N, kShortcutCtrl, DskShortcutIntent{Id::newChat}, DskShortcutIntent{Id::newChat}},
        {"Ctrl+Shift+N", Qt::Key_N, kShortcutCtrlShift, std::nullopt, std::nullopt},
        {"N", Qt::Key_N, kShortcutNoMods, std::nullopt, std::nullopt},
        {"Ctrl+F", Qt::Key_F, kShortcutCtrl, DskShortcutIntent{Id::search}, DskShortcutIntent{Id::search}},
        {"Ctrl+W", Qt::Key_W, kShortcutCtrl, DskShortcutIntent{Id::closeWindow}, DskShortcutIntent{Id::closeWindow}},
        {"Ctrl+,", Qt::Key_Comma, kShortcutCtrl, DskShortcutIntent{Id::settings}, DskShortcutIntent{Id::settings}},
        {"Ctrl+Tab", Qt::Key_Tab, kShortcutCtrl, DskShortcutIntent{Id::cycleSession}, DskShortcutIntent{Id::cycleSession}},
        {"Up", Qt::Key_Up, kShortcutNoMods, DskShortcutIntent{Id::listUp}, DskShortcutIntent{Id::listUp}},
        {"Down", Qt::Key_Down, kShortcutNoMods, DskShortcutIntent{Id::listDown}, DskShortcutIntent{Id::listDown}},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, std::nullopt, std::nullopt},
        {"Esc", Qt::Key_Escape, kShortcutNoMods, DskShortcutIntent{Id::dismiss}, DskShortcutIntent{Id::dismiss}},
        {"Alt+Esc", Qt::Key_Escape, Qt::AltModifier, std::nullopt, std::nullopt},
        {"Ctrl+Shift+M", Qt::Key_M, kShortcutCtrlShift, DskShortcutIntent{Id::mute}, DskShortcutIntent{Id::mute}},
        {"Ctrl+M", Qt::Key_M, kShortcutCtrl, std::nullopt, std::nullopt},
        {"Enter", Qt::Key_Return, kShortcutNoMods, sendPlain, std::nullopt},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, sendPlain, std::nullopt},
        {"Shift+Enter", Qt::Key_Return, kShortcutShift, sendShift, std::nullopt},
        {"Ctrl+Enter", Qt::Key_Return, kShortcutCtrl, std::nullopt, std::nullopt},
    };
    const DskShortcutMap withEnter = dskShortcutIntents(true);
    const DskShortcutMap withoutEnter = dskShortcutIntents(false);
    // The three Enter rows lead to two distinct intents, plain and shifted, which is the gap
    // between 11 and 9.
    EXPECT_EQ(withEnter.size(), 11);
    EXPECT_EQ(withoutEnter.size(), 9);
    for (const ShortcutKeyCase &c : cases) {
        EXPECT_EQ(dskShortcutFor(withEnter, c.key, c.modifiers), c.withEnter) << c.name;
        EXPECT_EQ(dskShortcutFor(withoutEnter, c.key, c.modifiers), c.withoutEnter) << c.name;
    }
}

TEST(DskShortcutsTest, BindingsListTenInOrderAndNoneUsesAlt)
{
    const auto &bindings = dskShortcutBindings();
    // Fatal on purpose, since the loop and last() below depend on the list having its full length.
    ASSERT_EQ(bindings.size(), 10);
    for (int i = 0; i < bindings.size(); ++i) {
        // An id's numeric value must equal its place in the list, so the enum and the list have to
        // be reordered together.
        EXPECT_EQ(static_cast<int>(bindings.at(i).id), i);
        EXPECT_FALSE(bindings.at(i).alt);
    }
    EXPECT_EQ(bindings.last().label, QStringLiteral("静音"));
    EXPECT_EQ(dskShortcutIdName(DskShortcutId::cycleSession), QStringLiteral("DskShortcutId.cycleSession"));
}

TEST(DskShortcutsTest, EnterAtShellLevelNeverSends)
{
    struct Case
    {
        bool sendsOnEnter;
        bool shift;
        DskEditorDecision expected;
    };
    const Case cases[] = {
        {true, true, DskEditorDecision::newline},
        {true, false, DskEditorDecision::hold},
        {false, false, DskEditorDecision::newline},
        {false, true, DskEditorDecision::hold},
    };
    // The call takes shift first, the reverse of the field order in Case. A newline is expected
    // when both flags are equal, otherwise hold.
    for (const Case &c : cases)
        EXPECT_EQ(dskDecideEnter(c.shift, c.sendsOnEnter), c.expected) << c.sendsOnEnter << c.shift;
    EXPECT_NE(dskDecideEnter(false), DskEditorDecision::send);
    EXPECT_NE(dskDecideEnter(true), DskEditorDecision::send);
}

TEST(DskShortcutsTest, StepSelectionMovesWrapsOrStays)
{
    struct Case
    {
        int step;
        QStringList ids;
        std::optional<QString> current;
        bool wrap;
        std::optional<QString> expected;
    };
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), x = QStringLiteral("x");
    // A step counts from the current index: -4 from a wraps to -4 mod 3 = 2, which is c, and 5
    // from b reaches 6 mod 3 = 0, which is a. With nothing selected, 1 enters at a and -1 at c;
    // the unknown x also enters at a. A zero step or an empty list gives back the current value,
    // even one that is not in the list.
    const Case cases[] = {
        {1, abc, c, true, a},
        {1, abc, c, false, c},
        {-1, abc, a, false, a},
        {-1, abc, std::nullopt, true, c},
        {-1, abc, std::nullopt, false, c},
        {1, abc, std::nullopt, false, a},
        {1, abc, x, true, a},
        {-4, abc, a, true, c},
        {5, abc, b, true, a},
        {2, abc, a, false, c},
        {0, abc, x, true, x},
        {0, abc, x, false, x},
        {1, {}, std::nullopt, true, std::nullopt},
        {1, {}, b, false, b},
    };
    for (const Case &t : cases)
        EXPECT_EQ(dskStepSelection(t.step, t.ids, t.current, t.wrap), t.expected)
            << t.step << " " << t.current.value_or(QStringLiteral("-")).toStdString() << " " << t.wrap;
}

} // namespace
} // namespace orvane
