/*
 * Checks how the program decides that it is in the foreground and whom it tells. Lifecycle states
 * come in directly through didChangeAppLifecycleState, or are worked out from the application's
 * state and a watched window. Both ways end in one foreground value, and listeners hear its first
 * report and then its flips. A fresh object tells nobody until it is installed, and adding a
 * listener installs it too.
 */
#include "ui/window/app_visibility.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using State = AppLifecycleState;

TEST(AppVisibility, ResumedAndInactiveAreTheForegroundAndAnUnknownStateToo)
{
    // With no state known yet the program counts as in front.
    EXPECT_TRUE(AppVisibility::isForegroundState(std::nullopt));
    EXPECT_TRUE(AppVisibility::isForegroundState(State::Resumed));
    EXPECT_TRUE(AppVisibility::isForegroundState(State::Inactive));
    EXPECT_FALSE(AppVisibility::isForegroundState(State::Paused));
    EXPECT_FALSE(AppVisibility::isForegroundState(State::Hidden));
    EXPECT_FALSE(AppVisibility::isForegroundState(State::Detached));
}

// Listeners hear the first change whatever it says, then only flips of the foreground value.
TEST(AppVisibility, ListenersHearTheFirstChangeAndThenOnlyFlips)
{
    AppVisibility visibility;
    QList<bool> heard;
    visibility.addListener([&](bool now) { heard.append(now); });
    EXPECT_TRUE(visibility.installed());

    visibility.didChangeAppLifecycleState(State::Resumed);
    EXPECT_EQ(heard, QList<bool>{true}) << "the first change is told even in the foreground";
    visibility.didChangeAppLifecycleState(State::Inactive);
    EXPECT_EQ(heard, QList<bool>{true}) << "resumed to inactive stays in front";
    // Hidden and Paused are both background, so the pair of changes adds a single false.
    visibility.didChangeAppLifecycleState(State::Hidden);
    visibility.didChangeAppLifecycleState(State::Paused);
    EXPECT_EQ(heard, (QList<bool>{true, false}));
    visibility.didChangeAppLifecycleState(State::Resumed);
    EXPECT_EQ(heard, (QList<bool>{true, false, true}));
}

TEST(AppVisibility, AListenerAddedDuringACallHearsFromTheNextChange)
{
    AppVisibility visibility;
    QStringList heard;
    bool added = false;
    visibility.addListener([&](bool now) {
        heard.append(QStringLiteral("first %1").arg(now));
        // The flag keeps the listener from adding another one at every change. The new listener
        // must miss the call that is still running, so the first change leaves just "first 0", and
        // the next one reaches both.
        if (!added) {
            added = true;
            visibility.addListener([&](bool later) { heard.append(QStringLiteral("second %1").arg(later)); });
        }
    });
    visibility.didChangeAppLifecycleState(State::Hidden);
    EXPECT_EQ(heard, QStringList{QStringLiteral("first 0")});
    visibility.didChangeAppLifecycleState(State::Resumed);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("first 0"), QStringLiteral("first 1"), QStringLiteral("second 1")}));
}

// Until installed, the state is read on demand but nobody is told.
TEST(AppVisibility, NothingIsToldBeforeInstall)
{
    QWidget window;
    AppVisibility visibility;
    visibility.watch(&window);
    QSignalSpy changes(&visibility, &AppVisibility::changed);
    visibility.setApplicationState(Qt::ApplicationActive);
    // An active application is not enough: the watched window must be visible as well.
    EXPECT_FALSE(visibility.isForeground()) << "the window is not shown";
    window.show();
    visibility.setApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(visibility.isForeground());
    // The value went from false to true above, but without an install that flip is not signalled.
    EXPECT_EQ(changes.count(), 0);

    visibility.install();
    visibility.install();
    // No application state is passed in after this, so hiding the window must be noticed by
    // itself. A second install that connected again would raise the count to 2.
    window.hide();
    EXPECT_EQ(changes.count(), 1) << "installing twice tells once";
}

// The desktop's lifecycle from the application's state and the main window: each step changes
// one thing, and a window hidden to the tray or minimised is not in front.
TEST(AppVisibility, AWindowHiddenToTheTrayOrMinimisedIsNotInFront)
{
    QWidget window;
    AppVisibility visibility;
    visibility.watch(&window);
    visibility.install();
    QList<bool> heard;
    visibility.addListener([&](bool now) { heard.append(now); });
    window.show();
    visibility.setApplicationState(Qt::ApplicationActive);
    // The steps are judged as changes from this starting point, so the test stops here if it is
    // not reached. It also puts the first true into the heard list.
    ASSERT_EQ(visibility.lifecycleState(), State::Resumed);

    // A step acts on the window first and then passes in the application's state, and names the
    // lifecycle state that the two together should give.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        Qt::ApplicationState app;
        State state;
    };
    const auto nothing = [] {};
    const QList<Step> steps = {
        {"another program is active", nothing, Qt::ApplicationInactive, State::Inactive},
        {"back to the program", nothing, Qt::ApplicationActive, State::Resumed},
        {"minimised", [&] { window.showMinimized(); }, Qt::ApplicationActive, State::Hidden},
        {"restored", [&] { window.showNormal(); }, Qt::ApplicationActive, State::Resumed},
        {"hidden to the tray", [&] { window.hide(); }, Qt::ApplicationActive, State::Hidden},
        {"still in the tray, the program inactive", nothing, Qt::ApplicationInactive, State::Hidden},
        {"shown again", [&] { window.show(); }, Qt::ApplicationActive, State::Resumed},
    };
    for (const Step &step : steps) {
        step.act();
        visibility.setApplicationState(step.app);
        EXPECT_EQ(visibility.lifecycleState(), step.state) << step.name;
        // Hidden is the one background state in the table. A step that expects Paused or Detached
        // would need this line changed.
        const bool front = step.state != State::Hidden;
        EXPECT_EQ(visibility.isForeground(), front) << step.name;
        // Reading the last entry of an empty list is not allowed, so this has to stop the test
        // first.
        ASSERT_FALSE(heard.isEmpty()) << step.name;
        EXPECT_EQ(heard.last(), front) << step.name;
    }
    // The start gives true, then minimising, restoring, hiding and showing again give one entry
    // each. The other three steps leave the foreground value as it was and add nothing.
    EXPECT_EQ(heard, (QList<bool>{true, false, true, false, true})) << "only flips are told";
}

} // namespace
} // namespace orvane::test
