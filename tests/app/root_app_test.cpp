#include "app/kit/twin_shower.h"
#include "app/nav/page_stack.h"
#include "app/prefs/font_weight_store.h"
#include "app/prefs/skin_controller.h"
#include "app/root/app_locale.h"
#include "app/root/ovix_app.h"
#include "app/root/portrait_shell.h"
#include "app/root/window_theme.h"
#include "desktop/boot/boot_trace.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QApplication>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane {
namespace {

class RootAppTest : public ::testing::Test
{
protected:
    RootAppTest() : ring([](const QString &) {}, time, time)
    {
        AppServices services;
        services.config.apiBase = QStringLiteral("http://127.0.0.1:9");
        services.skinStore = createSkinStore(storage);
        services.fontWeightStore = createFontWeightStore(storage);
        services.skin = std::make_unique<SkinController>(services.skinStore);
        services.fontWeight = std::make_unique<FontWeightController>(services.fontWeightStore);
        root = std::make_unique<OvixApp>(std::move(services), ring);
    }

    SkinController &skin() { return *root->services().skin; }
    FontWeightController &weight() { return *root->services().fontWeight; }

    test::ManualTime time;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    BootTraceRing ring;
    std::unique_ptr<OvixApp> root;
};

TEST_F(RootAppTest, ASkinChangeRebuildsWithTheDarkThemeAndKeepsThePages)
{
    ASSERT_FALSE(root->theme().isDark());
    PageRoute *home = root->pages().top();
    const auto firstClient = root->coreClient();
    const int before = root->rebuilds();
    root->pages().open(new QWidget, {QStringLiteral("settings")});
    QList<bool> seen;
    QObject::connect(&root->windowTheme(), &WindowTheme::changed, [&](const OvixTheme &theme) { seen << theme.isDark(); });

    skin().select(SkinPreference::dark);
    EXPECT_EQ(root->rebuilds(), before + 1);
    EXPECT_TRUE(root->theme().isDark());
    EXPECT_EQ(seen, QList<bool>{true});
    EXPECT_EQ(root->palette().color(QPalette::Window), root->theme().qtPalette().color(QPalette::Window));
    ASSERT_NE(root->coreClient(), nullptr);
    EXPECT_NE(root->coreClient(), firstClient); // a new client for every rebuild
    EXPECT_EQ(root->pages().depth(), 2);
    EXPECT_EQ(root->pages().routes().front(), home);

    skin().select(SkinPreference::dark); // the same choice again is no change
    EXPECT_EQ(root->rebuilds(), before + 1);
}

TEST_F(RootAppTest, BoldAppliesTheEmphasisedThemeToPagesAndDialogs)
{
    weight().setBold(true);
    const OvixTheme expected = ovixEmphasizedTheme(ovixSnowTheme());
    EXPECT_EQ(root->theme().text(OvixTextRole::bodyMedium).weight, expected.text(OvixTextRole::bodyMedium).weight);
    EXPECT_NE(root->theme().text(OvixTextRole::bodyMedium).weight,
              ovixSnowTheme().text(OvixTextRole::bodyMedium).weight);

    // A sheet opened from a page takes the window's theme and is a popup route of its stack.
    auto *page = new QWidget;
    root->pages().open(page, {QStringLiteral("page")});
    TwinShowerRoute *sheet = TwinShower::open(
        page, WindowTheme::of(page)->theme(),
        [](TwinShowerRoute &) { return TwinShowerSpec{QStringLiteral("标题"), new QLabel(QStringLiteral("正文"))}; });
    ASSERT_TRUE(root->pages().top()->isPopup());
    EXPECT_EQ(root->pages().top()->page(), sheet);
    sheet->pop(QStringLiteral("ok"));
    EXPECT_EQ(root->pages().top()->name(), QStringLiteral("page"));
}

TEST(PortraitColumnTest, WidthFollowsTheAvailableWidth)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> cases = {
        {inf, 390}, {nan, 390}, {300, 300}, {599, 599}, {600, 390}, {1280, 390},
    };
    for (const auto &[available, width] : cases)
        EXPECT_EQ(portraitColumnWidth(available), width) << available;

    auto *content = new QWidget;
    OvixPortraitShell shell(content, Qt::white);
    shell.resize(1000, 700);
    shell.show();
    EXPECT_EQ(shell.column()->geometry(), QRect(305, 0, 390, 700));
    EXPECT_EQ(shell.column()->objectName(), QStringLiteral("portrait-column"));
}

TEST(AppLocaleTest, TheProgramSpeaksChineseOfChina)
{
    const QLocale before;
    installAppLocale(*QCoreApplication::instance());
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(supportedAppLocales().size(), 2);
    EXPECT_EQ(supportedAppLocales().last().name(), QStringLiteral("en_US"));
    QLocale::setDefault(before);
}

} // namespace
} // namespace orvane
