// The home's view: the page it shows for each state, the hold pages' actions, the theme, and
// pictures of the states (ORVANE_SNAPSHOT_DIR).
#include "home_fixture.h"

#include "holds/ban_hold_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "core/transport/kick_hub.h"
#include "run_task.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace orvane::test {
namespace {

// The tests tell pages apart by object name, so renaming a page breaks them even when the right
// one is showing. The window stays hidden after the boot, and a test that depends on visibility or
// on a click calls show() itself.
class HomeViewTest : public HomeTest
{
protected:
    // Returns only after the boot has been traced and the events have settled, so the caller finds
    // the page the boot chose. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    OvixHome &bootView()
    {
        OvixHome &view = startView(labelledPages());
        view.resize(1024, 620);
        EXPECT_TRUE(waitTrace(QStringLiteral("booting ok")));
        settle();
        return view;
    }
    // No current page gives an empty name, so a comparison fails with a readable message instead
    // of a null access.
    static QString pageName(const OvixHome &view)
    {
        return view.currentPage() ? view.currentPage()->objectName() : QString();
    }
};

TEST_F(HomeViewTest, EachStateShowsItsPage)
{
    OvixHome &view = bootView();
    HomeController &home = view.controller();
    EXPECT_EQ(pageName(view), QStringLiteral("test-sign-in"));

    struct Case
    {
        AccessHoldKind kind;
        QString page;
    };
    // Each hold is set while the one before it still stands, so the loop also covers one hold
    // replacing another. The trace calls all three pages "other".
    for (const Case &c : {Case{AccessHoldKind::Banned, QStringLiteral("banHoldPage")},
                          Case{AccessHoldKind::Locked, QStringLiteral("lockHoldPage")},
                          Case{AccessHoldKind::Kicked, QStringLiteral("kickHoldPage")}}) {
        home.onAccessHold(AccessHold{c.kind, QStringLiteral("原因"), std::nullopt, std::nullopt});
        EXPECT_EQ(pageName(view), c.page);
        EXPECT_TRUE(traced(QStringLiteral("page ok other")));
    }

    runTask(home.loggedIn(sessionOf(QStringLiteral("ov1"))));
    EXPECT_EQ(pageName(view), QStringLiteral("test-live"));
    EXPECT_FALSE(home.hold().has_value()); // a new sign-in leaves the hold
    // The pointer is compared because a rebuilt page would carry the same name and slip past a
    // name check.
    QWidget *live = view.currentPage();
    home.dismissOfflineBanner(); // a rebuild that keeps the page keeps its widget
    EXPECT_EQ(view.currentPage(), live);
}


// A start with nothing to restore replaces the boot canvas before the window is on the screen:
// the page it settles on shows with the window, and pages replaced on the screen show at once.
TEST_F(HomeViewTest, APageChosenBeforeTheWindowShowsShowsWithIt)
{
    OvixHome &view = bootView();
    // The case depends on this: the sign-in page has to be in place while the window is still
    // hidden.
    ASSERT_FALSE(view.isVisible());
    QWidget *signIn = view.currentPage();
    ASSERT_NE(signIn, nullptr);
    EXPECT_TRUE(traced(QStringLiteral("canvas ok")));

    view.show();
    // A child widget counts as visible only when its window is, so visibility and geometry are
    // read after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(signIn->isVisible());
    EXPECT_EQ(signIn->geometry(), view.rect()) << "laid out over the whole home";

    // Now the window is on the screen. Qt keeps a child added to a visible parent hidden until it
    // is shown explicitly, so a replacement page that misses that step fails here.
    runTask(view.controller().loggedIn(sessionOf(QStringLiteral("ov1"))));
    ASSERT_EQ(pageName(view), QStringLiteral("test-live"));
    EXPECT_TRUE(view.currentPage()->isVisible());
}
TEST_F(HomeViewTest, TheKickPageLeadsBackToTheSignInWindow)
{
    // The session is stored before the boot, so the restore finds it and lands on the live page,
    // not on sign-in.
    saveSession(sessionOf(QStringLiteral("ov1")));
    OvixHome &view = bootView();
    ASSERT_TRUE(waitTrace(QStringLiteral("nim ok")));
    ASSERT_EQ(pageName(view), QStringLiteral("test-live"));

    // The notice goes through the shared hub, not straight to onKick(), so the home's link to the
    // hub is tested too. The page may change on a later turn of the event loop, hence the spin.
    KickHub::instance().emit(KickNotice::parse(3, std::nullopt));
    ASSERT_TRUE(spinUntil([&] { return pageName(view) == QStringLiteral("kickHoldPage"); }));
    auto *reason = view.currentPage()->findChild<QLabel *>(QStringLiteral("accessHoldReason"));
    ASSERT_NE(reason, nullptr);
    // Code 3 came without a text, so the page shows the standard wording.
    EXPECT_EQ(reason->text(), kKickedElsewhereText);

    view.show();
    auto *button = view.currentPage()->findChild<OvixButton *>(QStringLiteral("kickHoldLoginButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton); // the page goes while its button's click runs
    EXPECT_EQ(pageName(view), QStringLiteral("test-sign-in"));
    settle();
    EXPECT_EQ(savedAccounts().size(), 1); // the kick kept the account listed
}

TEST_F(HomeViewTest, AThemeChangeRebuildsAHoldPageButKeepsAnAcceptedAppeal)
{
    server.on(QStringLiteral("POST /api/v1/auth/ban-appeals"), FakeReply::ok(R"({"appeal_id":"A-17"})"));
    OvixHome &view = bootView();
    view.controller().onAccessHold(AccessHold{AccessHoldKind::Kicked, QStringLiteral("原因"), std::nullopt, std::nullopt});
    // A QPointer turns null if the old page is deleted. A raw pointer could equal the new page by
    // chance, if that were allocated at the same address.
    QPointer<QWidget> kick = view.currentPage();
    view.applyTheme(ovixDarkTheme());
    EXPECT_NE(view.currentPage(), kick.data());
    EXPECT_EQ(pageName(view), QStringLiteral("kickHoldPage"));
    // A new widget alone is not enough; it must also be built with the dark colours.
    EXPECT_EQ(view.currentPage()->palette().color(QPalette::Window), ovixDarkTheme().colours().pageBg);

    view.controller().onAccessHold(
        AccessHold{AccessHoldKind::Banned, QStringLiteral("违规"), std::nullopt, QStringLiteral("ov9")});
    auto *ban = dynamic_cast<BanHoldPage *>(view.currentPage());
    ASSERT_NE(ban, nullptr);
    runTask(ban->controller().submit(QStringLiteral("误封")));
    EXPECT_EQ(ban->controller().appealId(), QStringLiteral("A-17"));
    EXPECT_TRUE(server.last().body.contains("\"ov9\"")); // the hold names the banned account
    // The home has been dark since the kick page, so this is a real theme change. The appeal id is
    // read from the page's own controller, and keeping the same widget keeps A-17 with it.
    view.applyTheme(ovixSnowTheme());
    EXPECT_EQ(view.currentPage(), ban);
}

// Whatever lies above the home (a registration or reset flow, the update page, a preview, a
// sheet) goes when a hold is set or a session ends, so the page chosen then is what shows.
TEST_F(HomeViewTest, AHoldOrASessionEndDropsTheRoutesAboveTheHome)
{
    OvixHome &view = bootView();
    HomeController &home = view.controller();
    // The test hands this stack to nothing: having the view as its parent is all that ties it to
    // the home. The view also deletes it.
    auto *stack = new PageStack(&view);
    stack->setRoot(new QWidget);
    const auto signIn = [&] { runTask(home.loggedIn(sessionOf(QStringLiteral("ov1")))); };
    // The cases share one home and run in order. The ban is met signed out, so its first step is
    // empty; the others sign in first, which also leaves the hold set by the ban.
    const struct
    {
        const char *name;
        std::function<void()> before;
        std::function<void()> end;
        HomePageKind page;
    } cases[] = {
        {"a ban met inside a flow", [] {},
         [&] { home.onAccessHold(AccessHold{AccessHoldKind::Banned, QStringLiteral("违规"), std::nullopt, std::nullopt}); },
         HomePageKind::Held},
        {"sign-out", signIn, [&] { runTask(home.logout()); }, HomePageKind::SignIn},
        {"unauthorised reply", signIn, [&] { runTask(home.onUnauthorized()); }, HomePageKind::SignIn},
        {"kick", signIn, [&] { runTask(home.onKick(KickNotice::parse(1, std::nullopt))); }, HomePageKind::Held},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Two routes over the root make a depth of 3. Closing just the top one would leave 2 and
        // fail the check for 1.
        stack->open(new QWidget);
        stack->open(new QWidget);
        ASSERT_EQ(stack->depth(), 3);
        c.end();
        settle();
        EXPECT_EQ(home.pageKind(), c.page);
        EXPECT_EQ(stack->depth(), 1);
    }
}

TEST_F(HomeViewTest, ASignOutTheStoreKeptSaysSoOnTheSignInWindow)
{
    saveSession(sessionOf(QStringLiteral("ov1")));
    OvixHome &view = bootView();
    ASSERT_TRUE(waitTrace(QStringLiteral("nim ok")));
    // Set after the boot, so the removals that fail are those of the sign-out. The home must still
    // reach the sign-in window.
    storage->failRemoves = true;
    runTask(view.controller().logout());
    settle();
    EXPECT_EQ(pageName(view), QStringLiteral("test-sign-in"));
    QStringList toasts;
    // The cast goes by C++ type, so it needs no Q_OBJECT in the toast class. The list is compared
    // whole, so a second toast fails as well.
    for (QWidget *child : view.findChildren<QWidget *>()) {
        if (const auto *toast = dynamic_cast<OvixToast *>(child))
            toasts.append(toast->text());
    }
    EXPECT_EQ(toasts, QStringList{kSignOutNotSavedText});
}

// Set ORVANE_SNAPSHOT_DIR to look at the home in its states.
TEST_F(HomeViewTest, Pictures)
{
    const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP();
    // The read is held before the home starts. bootView() is no use here, since it waits for a
    // boot that cannot finish until the release below.
    storage->hold(QStringLiteral(".active_accid")); // the canvas stays while the restore reads
    OvixHome &view = startView(labelledPages());
    view.resize(1024, 620);
    view.show();
    const auto shoot = [&](const QString &name) {
        settle();
        view.grab().save(QDir(dir).filePath(QStringLiteral("home-%1.png").arg(name)));
    };
    shoot(QStringLiteral("boot-canvas"));
    storage->release(QStringLiteral(".active_accid"));
    ASSERT_TRUE(waitTrace(QStringLiteral("booting ok")));
    shoot(QStringLiteral("sign-in"));
    // 3'723 seconds is 1 h 2 min 3 s, so the hours, minutes and seconds of the remaining time all
    // differ in the picture. Instants count microseconds, hence the factor of a million.
    const Instant inAnHour = time.nowMicros() + Instant(3'723) * 1'000'000;
    const std::vector<std::pair<QString, AccessHold>> holds = {
        {QStringLiteral("ban"), AccessHold{AccessHoldKind::Banned, QStringLiteral("发布违规内容"), std::nullopt, std::nullopt}},
        {QStringLiteral("lock"), AccessHold{AccessHoldKind::Locked, QStringLiteral("多次输错密码"), inAnHour, std::nullopt}},
        {QStringLiteral("kick"), AccessHold{AccessHoldKind::Kicked, kKickedElsewhereText, std::nullopt, std::nullopt}},
    };
    for (const auto &[name, hold] : holds) {
        view.controller().onAccessHold(hold);
        shoot(QStringLiteral("hold-") + name);
    }
    // The loop ended on the kick hold, so that is the page seen in dark.
    view.applyTheme(ovixDarkTheme());
    shoot(QStringLiteral("hold-kick-dark"));

    view.applyTheme(ovixSnowTheme());
    // The registration is noted before the sign-in, because the welcome belongs to the first
    // sign-in after it.
    view.controller().noteRegistration();
    runTask(view.controller().loggedIn(sessionOf(QStringLiteral("ov1"))));
    ASSERT_TRUE(spinUntil([&] { return view.findChild<QLabel *>(QStringLiteral("registerWelcomeText")) != nullptr; }));
    time.advance(std::chrono::milliseconds(1'000)); // the sheet's rise, when it animates
    shoot(QStringLiteral("welcome"));
}

} // namespace
} // namespace orvane::test
