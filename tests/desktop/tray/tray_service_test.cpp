/*
 * Exercises the tray service against a real QSystemTrayIcon and its menu. Starting the service
 * builds the icon, clicks and menu items come back as actionRaised signals, and hooks stand in for
 * the brightness, the asset folder and the raising of the main window. Each test makes its own
 * service and reads the call log or counters to see what happened.
 */
#include "desktop/tray/dsk_tray_service.h"
#include "run_task.h"
#include "scoped_env.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

class TrayServiceTest : public ::testing::Test
{
protected:
    // Start builds no icon while this variable is "true", so it is cleared for every test and a
    // value from the outer environment cannot change the results.
    test::ScopedEnv host{"ORVANE_TEST_HARNESS", std::nullopt};
};

TEST_F(TrayServiceTest, StartCreatesOneIconWhoseClicksAndMenuRaiseActions)
{
    DskPluginTrayService tray;
    test::runTask(tray.start());
    QSystemTrayIcon *icon = tray.icon();
    ASSERT_NE(icon, nullptr);
    // A second start is logged again but must keep the same icon, or the user would see two.
    test::runTask(tray.start()); // the shell after the sign-in window
    EXPECT_EQ(tray.icon(), icon);
    EXPECT_EQ(tray.callLog(), (QStringList{QStringLiteral("start"), QStringLiteral("start")}));
    EXPECT_EQ(icon->contextMenu(), tray.menu());

    // Six actions are expected: one each for Trigger and DoubleClick, then openMain, newChat, mute
    // and quit from the menu. The Context click and the separator at index 3 add nothing.
    QList<DskTrayAction> raised;
    QObject::connect(&tray, &DskTrayMemory::actionRaised, [&raised](DskTrayAction action) { raised << action; });
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    Q_EMIT icon->activated(QSystemTrayIcon::DoubleClick);
    Q_EMIT icon->activated(QSystemTrayIcon::Context); // only opens the menu
    const QList<QAction *> items = tray.menu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items.at(3)->isSeparator());
    for (QAction *item : items)
        item->trigger();
    EXPECT_EQ(raised, (QList<DskTrayAction>{DskTrayAction::openMain, DskTrayAction::openMain, DskTrayAction::openMain,
                                            DskTrayAction::newChat, DskTrayAction::mute, DskTrayAction::quit}));
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("打开主窗"));
    EXPECT_EQ(items.at(4)->text(), QStringLiteral("退出"));
}

TEST_F(TrayServiceTest, UnderTheTestHarnessStartOnlyLogs)
{
    // Overrides the fixture's cleared variable for this test; as a local it is destroyed before
    // the fixture, so the two settings unwind in reverse order.
    test::ScopedEnv harness("ORVANE_TEST_HARNESS", QByteArray("true"));
    DskPluginTrayService tray;
    test::runTask(tray.start());
    EXPECT_EQ(tray.icon(), nullptr);
    EXPECT_EQ(tray.callLog(), QStringList{QStringLiteral("start")});
}

TEST_F(TrayServiceTest, IconFollowsTheBrightnessAndFallsBackToTheAppIcon)
{
    // Just the light icon and the app icon are copied, which leaves the dark one missing and
    // forces the fallback.
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid());
    for (const QString &name : {QStringLiteral("tray-light.svg"), QStringLiteral("app-icon.svg")})
        ASSERT_TRUE(QFile::copy(kDskTrayAssetRoot + name, assets.filePath(name)));
    DskBrightness brightness = DskBrightness::light;
    DskPluginTrayService::Hooks hooks;
    hooks.brightness = [&brightness] { return brightness; };
    hooks.assetRoot = assets.path() + u'/';
    DskPluginTrayService tray(hooks);

    test::runTask(tray.start());
    EXPECT_EQ(tray.loadedIconFile(), assets.filePath(QStringLiteral("tray-light.svg")));
    tray.didChangePlatformBrightness(); // no real change
    EXPECT_EQ(tray.iconLoads(), 1);
    brightness = DskBrightness::dark; // its icon is missing
    tray.didChangePlatformBrightness();
    EXPECT_EQ(tray.loadedIconFile(), assets.filePath(QStringLiteral("app-icon.svg")));
    // Still dark, so the fallback icon is not loaded again. The count goes 1 at start, 2 on
    // turning dark, 3 on turning light.
    tray.didChangePlatformBrightness();
    brightness = DskBrightness::light;
    tray.didChangePlatformBrightness();
    EXPECT_EQ(tray.iconLoads(), 3);
    EXPECT_FALSE(tray.icon()->icon().isNull());
}

TEST_F(TrayServiceTest, ShowMainBringsTheWindowBack)
{
    int broughtBack = 0;
    DskPluginTrayService::Hooks hooks;
    hooks.bringBack = [&broughtBack] { ++broughtBack; };
    DskPluginTrayService tray(hooks);
    tray.showMain();
    // Hiding is logged but does not run the bringBack hook, so the counter stays at one.
    tray.hideMain();
    EXPECT_EQ(broughtBack, 1);
    EXPECT_EQ(tray.callLog(), (QStringList{QStringLiteral("show"), QStringLiteral("hide")}));
}

} // namespace
} // namespace orvane
