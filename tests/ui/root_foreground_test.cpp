#include "ui/window/app_foreground.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <functional>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Each step changes one thing; the program is in the foreground only while the application is
// active and the window is shown and not minimised, and every change is told once.
TEST(AppForeground, OnlyAnActiveShownWindowIsInFront)
{
    QWidget window;
    AppForeground foreground(&window);
    QSignalSpy changes(&foreground, &AppForeground::changed);
    window.show();
    foreground.setApplicationState(Qt::ApplicationActive);
    ASSERT_TRUE(foreground.isForeground());

    struct Step
    {
        const char *name;
        std::function<void()> act;
        Qt::ApplicationState app;
        bool foreground;
    };
    const auto nothing = [] {};
    const QList<Step> steps = {
        {"another program is active", nothing, Qt::ApplicationInactive, false},
        {"back to the program", nothing, Qt::ApplicationActive, true},
        {"minimised", [&] { window.showMinimized(); }, Qt::ApplicationActive, false},
        {"restored", [&] { window.showNormal(); }, Qt::ApplicationActive, true},
        {"hidden to the tray", [&] { window.hide(); }, Qt::ApplicationActive, false},
        {"shown again", [&] { window.show(); }, Qt::ApplicationActive, true},
    };
    int told = int(changes.count());
    for (const Step &step : steps) {
        step.act();
        foreground.setApplicationState(step.app);
        EXPECT_EQ(foreground.isForeground(), step.foreground) << step.name;
        EXPECT_EQ(changes.count(), ++told) << step.name;
        EXPECT_EQ(changes.last().at(0).toBool(), step.foreground) << step.name;
    }
}

} // namespace
} // namespace orvane::test
