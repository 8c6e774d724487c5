#include "ui/kit/twin_shower.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"
#include "app/root/app_locale.h"
#include "app/home/signed_in_services.h"
#include "app/root/ovix_app.h"
#include "phone/portrait_shell.h"
#include "ui/window/window_theme.h"
#include "home_fixture.h"
#include "lumet/lumet_button.h"
#include "lumet/lumet_lock_layer.h"
#include "lumet/lumet_lock_overlay.h"
#include "update/hosts/ovix_update_banner.h"
#include "update/hosts/ovix_update_lock.h"
#include "update/hosts/update_scope.h"
#include "update/update_client.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"
#include "update/url_opener.h"
#include "run_task.h"
#include "../desktop/scoped_env.h"
#include "desktop/host/desktop_host.h"
#include "ui/window/app_layout.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <cmath>
#include "shot.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvane {
namespace {

// Opens nothing: no test starts a browser.
class NoBrowser final : public UrlOpener
{
public:
    QCoro::Task<void> open(QUrl) override { co_return; }
};

void paintPageColour(QPainter &painter, const QRect &area, const OvixTheme &theme)
{
    painter.fillRect(area, theme.pageBg);
}

// The root over the home test's services: the real stores, the loopback server and the
// in-process IM service.
class RootAppTest : public test::HomeTest
{
protected:
    // With an update controller in the services when `updates`, as the program has, and the
    // window's look before its home when `firstFrame` is set, as the program's start gives it.
    void startRoot(bool updates = false, decltype(RootSetup::firstFrame) firstFrame = {})
    {
        if (updates) {
            auto skips = createUpdateSkipStore(QStringLiteral("beta"), storage);
            test::runTask(skips->hydrate());
            services.update = std::make_unique<UpdateController>(
                QStringLiteral("beta"), createUpdateClient(server.baseUrl(), time), UpdateHostPlatform::Windows, skips,
                UpdateControllerPorts{std::make_shared<NoBrowser>(), &time, {}});
        }
        RootSetup setup;
        setup.pages = labelledPages();
        setup.home.nim = nim;
        setup.home.sensitive = sensitive.get();
        setup.home.linkNames = [this]() -> QCoro::Task<QStringList> { co_return linkNames; };
        setup.home.closeChildWindows = []() -> QCoro::Task<void> { co_return; };
        setup.clock = &time;
        setup.timers = &time;
        setup.home.updates = services.update.get();
        setup.home.updateController = services.update.get();
        setup.firstFrame = std::move(firstFrame);
        root = std::make_unique<OvixApp>(std::move(services), ring, std::move(setup));
    }
    ~RootAppTest() override
    {
        // The fixture signs its IM session out when it ends: the SDK goes back to it and outlives
        // the root.
        if (root)
            services.nimSdk = std::move(root->services().nimSdk);
        root.reset();
    }

    SkinController &skin() { return *root->services().skin; }
    FontWeightController &weight() { return *root->services().fontWeight; }

    std::unique_ptr<OvixApp> root;
};

TEST_F(RootAppTest, ASkinChangeRebuildsWithTheDarkThemeAndKeepsThePages)
{
    startRoot();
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
    EXPECT_EQ(home->page(), &root->home());
    ASSERT_TRUE(waitTrace(QStringLiteral("page ok login")));
    EXPECT_EQ(root->home().currentPage()->objectName(), QStringLiteral("test-sign-in"));

    skin().select(SkinPreference::dark); // the same choice again is no change
    EXPECT_EQ(root->rebuilds(), before + 1);
}

// The window the program starts maps with the look it is given and builds its home once that
// look has been painted; the first frame is then gone and the home is the window's page.
TEST_F(RootAppTest, AFirstFrameShowsBeforeTheHomeWhichFollowsOnceItIsPainted)
{
    int paintedBeforeHome = 0;
    startRoot(false, [&](QPainter &painter, const QRect &area, const OvixTheme &theme) {
        if (!root->hasHome())
            ++paintedBeforeHome;
        painter.fillRect(area, theme.pageBg);
    });
    EXPECT_FALSE(root->hasHome());
    EXPECT_EQ(root->pages().depth(), 0);
    int ready = 0;
    QObject::connect(root.get(), &OvixApp::homeReady, [&] { ++ready; });

    root->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->hasHome(); }));
    EXPECT_GE(paintedBeforeHome, 1);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(root->findChild<QWidget *>(QStringLiteral("first-frame")), nullptr);
    ASSERT_EQ(root->pages().depth(), 1);
    EXPECT_EQ(root->pages().top()->page(), &root->home());
    ASSERT_TRUE(waitTrace(QStringLiteral("page ok login")));
    // The limit for a frame that never comes has nothing left to do.
    time.advance(OvixApp::kFirstFrameLimit);
    EXPECT_EQ(ready, 1);
}

// A window that is never painted (not shown, or not exposed) builds its home when the wait for
// its first frame runs out.
TEST_F(RootAppTest, AWindowNeverPaintedBuildsItsHomeWhenTheWaitForItsFrameRunsOut)
{
    startRoot(false, paintPageColour);
    time.advance(OvixApp::kFirstFrameLimit - std::chrono::milliseconds(1));
    EXPECT_FALSE(root->hasHome());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(root->hasHome());
    EXPECT_EQ(root->pages().depth(), 1);
    EXPECT_TRUE(waitTrace(QStringLiteral("page ok login")));
}

// Closed between its first frame and its home: the queued build and the wait end with it.
TEST_F(RootAppTest, AWindowClosedBeforeItsHomeIsBuiltLeavesNothingBehind)
{
    std::optional<bool> homeWhenClosed;
    startRoot(false, [&](QPainter &painter, const QRect &area, const OvixTheme &theme) {
        paintPageColour(painter, area, theme);
        // Queued from the paint, so it comes before the build the painted frame queues.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                if (!root)
                    return;
                homeWhenClosed = root->hasHome();
                services.nimSdk = std::move(root->services().nimSdk);
                root.reset();
            },
            Qt::QueuedConnection);
    });
    root->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root; }));
    EXPECT_EQ(homeWhenClosed, std::optional<bool>(false));
    EXPECT_TRUE(traced(QStringLiteral("first-frame ok")));
    time.advance(OvixApp::kFirstFrameLimit);
    QCoreApplication::processEvents();
}

TEST_F(RootAppTest, BoldAppliesTheEmphasisedThemeToPagesAndDialogs)
{
    startRoot();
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

// The lock lies over every page of the window, the sign-in window included, and back is
// refused while it shows; a full page opening is a page change for the update service.
TEST_F(RootAppTest, ARequiredUpdateLocksTheSignInWindowAndPageChangesReachTheUpdates)
{
    server.on(QStringLiteral("GET /api/update/windows/beta/latest"),
              test::FakeReply::json(200, R"({"version":"1.1.0","url":"/pkg/orvane.exe","size":1536})"));
    startRoot(true);
    root->resize(1024, 620);
    root->show();
    ASSERT_TRUE(waitTrace(QStringLiteral("page ok login")));
    UpdateController &update = *root->services().update;
    EXPECT_EQ(UpdateScope::maybeOf(&root->home()), &update);

    int activations = 0;
    update.setActivationHook([&] { ++activations; });
    root->pages().open(new QWidget, {QStringLiteral("settings")});
    EXPECT_EQ(activations, 1);
    root->pages().open(new QWidget, {QStringLiteral("menu"), RouteKind::Popup});
    EXPECT_EQ(activations, 1);

    test::runTask(update.check());
    ASSERT_EQ(update.urgency(), UpdateUrgency::Required);
    auto *lock = root->findChild<OvixUpdateLock *>();
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->overlay().layer()->isVisible());
    EXPECT_FALSE(root->pages().isEnabled());
    EXPECT_EQ(root->pages().maybePop(), PageStack::BackResult::Refused);
    EXPECT_EQ(root->pages().depth(), 3);
}

TEST_F(RootAppTest, AnOptionalUpdateShowsItsBannerOverTheSignedInHomeOnly)
{
    server.on(QStringLiteral("GET /api/update/windows/beta/latest"),
              test::FakeReply::json(200, R"({"version":"1.0.10","url":"/pkg/orvane.exe","size":1536})"));
    saveSession(sessionOf(QStringLiteral("ov1")));
    startRoot(true);
    root->resize(1024, 620);
    root->show();
    ASSERT_TRUE(waitTrace(QStringLiteral("page ok live")));
    test::runTask(root->services().update->check());
    ASSERT_EQ(root->services().update->urgency(), UpdateUrgency::Optional);
    auto *banner = root->home().currentPage()->findChild<OvixUpdateBanner *>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());

    banner->primaryButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return root->pages().depth() == 2; }));
    EXPECT_EQ(root->pages().top()->name(), QStringLiteral("update"));
}

// Esc goes back over the phone face and the legacy window; the desktop shell keeps its own keys.
class RootEscapeTest : public RootAppTest
{
protected:
    ~RootEscapeTest() override
    {
        fixCommandLineLayout(std::nullopt);
        fixDskShell(std::nullopt);
    }

    // The depth of the window's stack after an Esc over a page pushed on the first one.
    int depthAfterEscape(std::optional<AppLayout> layout, std::optional<QString> shell)
    {
        fixCommandLineLayout(layout);
        fixDskShell(std::move(shell));
        startRoot();
        root->resize(420, 860);
        root->show();
        root->pages().open(new QLabel(QStringLiteral("设置")), {QStringLiteral("settings")});
        QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        return root->pages().depth();
    }

    test::ScopedEnv harness{"ORVANE_TEST_HARNESS", std::nullopt};
};

TEST_F(RootEscapeTest, ThePhoneFaceGoesBack) { EXPECT_EQ(depthAfterEscape(AppLayout::Phone, std::nullopt), 1); }

TEST_F(RootEscapeTest, TheLegacyWindowGoesBack)
{
    EXPECT_EQ(depthAfterEscape(std::nullopt, QStringLiteral("legacy")), 1);
}

TEST_F(RootEscapeTest, TheDesktopShellKeepsItsOwnKeys)
{
    EXPECT_EQ(depthAfterEscape(std::nullopt, std::nullopt), 2);
}

// The optional-update banner lies over the signed-in homes the home builds itself as well.
class RootFaceBannerTest : public RootEscapeTest
{
protected:
    OvixUpdateBanner *bannerOver(std::optional<AppLayout> layout, std::optional<QString> shell)
    {
        server.on(QStringLiteral("GET /api/update/windows/beta/latest"),
                  test::FakeReply::json(200, R"({"version":"1.0.10","url":"/pkg/orvane.exe","size":1536})"));
        saveSession(sessionOf(QStringLiteral("ov1")));
        fixCommandLineLayout(layout);
        fixDskShell(std::move(shell));
        startRoot(true);
        if (layout == AppLayout::Phone)
            root->resize(420, 860);
        else
            root->resize(1024, 620);
        root->show();
        EXPECT_TRUE(test::spinUntil([&] {
            QWidget *page = root->home().currentPage();
            return page && page->isVisible() && SignedInServices::of(page);
        }));
        test::runTask(root->services().update->check());
        EXPECT_EQ(root->services().update->urgency(), UpdateUrgency::Optional);
        // The banner has no meta-object of its own: the services name it.
        SignedInServices *services = SignedInServices::of(root->home().currentPage());
        return services ? services->updateBanner() : nullptr;
    }
};

TEST_F(RootFaceBannerTest, OverThePhoneHome)
{
    OvixUpdateBanner *banner = bannerOver(AppLayout::Phone, std::nullopt);
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(test::spinUntil([banner] { return banner->isVisible(); }));
    EXPECT_TRUE(test::shotShowsContent(*root, QStringLiteral("update-banner-phone.png")));
}

TEST_F(RootFaceBannerTest, OverTheLegacyWindow)
{
    OvixUpdateBanner *banner = bannerOver(std::nullopt, QStringLiteral("legacy"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(test::spinUntil([banner] { return banner->isVisible(); }));
    EXPECT_TRUE(test::shotShowsContent(*root, QStringLiteral("update-banner-legacy.png")));
    // A desktop window: the banner sits at its bottom right, as over the desktop shell.
    const QRect at(banner->mapTo(root.get(), QPoint(0, 0)), banner->size());
    EXPECT_GT(at.center().x(), root->width() / 2);
    EXPECT_GT(at.bottom(), root->height() - 40);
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
