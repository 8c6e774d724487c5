// The signed-in page as the program composes it: the engine's own start-up, then its own page
// factory over the loopback product server.
#include "notices/message_notify.h"
#include "notices/banner/notice_banner.h"
#include "people/friend_profile_page.h"
#include "friends/friend_profile_state.h"
#include "app/entry/app_services.h"
#include "engine_rig.h"
#include "app/home/ovix_home.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"
#include "app/root/ovix_app.h"
#include "holds/access_hold.h"
#include "app/home/home_controller.h"
#include "app/session/auth_session_controller.h"
#include "contacts/friend_notice.h"
#include "contacts/friend_notice_router.h"
#include "desktop/notify/dsk_notification_service.h"
#include "friends/friends_page.h"
#include "ui/nav/page_stack.h"
#include "contacts/person_name_book.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_list_entry.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/ports/dsk_ports.h"
#include "desktop/ports/dsk_window_memory.h"
#include "desktop/tray/dsk_tray_service.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_shell_view.h"
#include "fake_server.h"
#include "im/hidden/hidden_controller.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "manual_time.h"
#include "network_threads.h"
#include "notices/notice_center.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/sensitive_runtime.h"
#include "shot.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

class EngineCompositionTest : public ::testing::Test, protected EngineRig
{
protected:
    EngineCompositionTest()
    {
        // The engine's window ports are the process's: none left by an earlier engine.
        dskLivePortHold().clear();
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"p1","nickname":"小一"}}]})"));
        // Account a1 calls p1 by a remark; b1's friend list does not load.
        server.on(QStringLiteral("GET /api/v1/friends"), [](const RecordedRequest &request) {
            if (request.header("Authorization") == "Bearer tokA")
                return FakeReply::ok(R"({"items":[{"accid":"p1","nickname":"小一","remark":"A的老同学"}],"has_more":false})");
            return FakeReply::json(500, "{}");
        });
        environment = EngineRig::environment();
        environment.makeSdk = [] { return createNimSdk(); };
        root = runTask(startEngine({}, environment));
    }
    ~EngineCompositionTest() override
    {
        delete page;
        root.reset();
        PersonNameBook::instance().clear();
        dskLivePortHold().clear();
        waitNetworkThreadsGone();
    }

    // A signed-in page from the engine's own factory, inside its window, loaded.
    DskLiveHomePage &openPage(const QString &accid, const QString &token)
    {
        delete page;
        LiveHomeArgs args;
        args.core = root->coreClient();
        args.session = SessionInfo{accid, token};
        page = dynamic_cast<DskLiveHomePage *>(root->home().pages().live(args));
        EXPECT_NE(page, nullptr);
        page->setParent(root.get());
        page->show();
        EXPECT_TRUE(spinUntil([this] { return !page->home().loading() && !page->home().busy(); }));
        return *page;
    }

    QString titleOf(const QString &key) const
    {
        for (const DskEntry &entry : page->home().model()->entries())
            if (entry->key == key)
                return entry->title;
        return {};
    }

    EngineEnvironment environment;
    std::unique_ptr<OvixApp> root;
    DskLiveHomePage *page = nullptr;
};

TEST_F(EngineCompositionTest, TheSignedInPageIsWiredToTheEnginesServices)
{
    DskLiveHomePage &live = openPage(QStringLiteral("a1"), QStringLiteral("tokA"));
    // The update toast follows the window's update controller.
    EXPECT_EQ(live.home().followedUpdates(), root->services().update.get());
    EXPECT_EQ(PersonNameBook::instance().boundAccount(), QStringLiteral("a1"));
    // The shell acts on the engine's port bundle: tray, drops and notifications.
    const DskDesktopShell &inputs = live.shell().state().inputs();
    ASSERT_TRUE(inputs.ports.has_value());
    EXPECT_NE(inputs.ports->tray, nullptr);
    EXPECT_NE(inputs.ports->drops, nullptr);
    EXPECT_NE(inputs.ports->notifications, nullptr);
    EXPECT_TRUE(bool(inputs.onDrop));
    // The notices are the process's, listening before and after any sign-in.
    ASSERT_NE(root->services().notices, nullptr);
    EXPECT_FALSE(root->services().notices->disposed());
    // The service's notices reach the page itself: the strip over the stage and the 社交 pane's
    // 公告 list (the notice dialogs come with the home's signed-in services).
    EXPECT_NE(live.findChild<NoticeBanner *>(), nullptr);
    EXPECT_TRUE(bool(inputs.notices));
}

TEST_F(EngineCompositionTest, EachSignedInPageAttachesTheEnginesOneHiddenControllerToItsAccount)
{
    HiddenConversationController *hidden = root->services().hidden.get();
    ASSERT_NE(hidden, nullptr);
    openPage(QStringLiteral("a1"), QStringLiteral("tokA"));
    EXPECT_EQ(activeHiddenConversationController(), hidden);
    EXPECT_EQ(hidden->accountId(), QStringLiteral("a1"));
    EXPECT_TRUE(hidden->muteBound());
    openPage(QStringLiteral("b1"), QStringLiteral("tokB"));
    EXPECT_EQ(root->services().hidden.get(), hidden);
    EXPECT_EQ(hidden->accountId(), QStringLiteral("b1"));
    delete page;
    page = nullptr;
    EXPECT_EQ(activeHiddenConversationController(), nullptr);
    EXPECT_FALSE(hidden->accountId().has_value());
}

TEST_F(EngineCompositionTest, EachAccountSeesOnlyItsOwnRemarks)
{
    openPage(QStringLiteral("a1"), QStringLiteral("tokA"));
    EXPECT_TRUE(spinUntil([this] { return titleOf(QStringLiteral("p:p1")) == QStringLiteral("A的老同学"); }));
    openPage(QStringLiteral("b1"), QStringLiteral("tokB"));
    EXPECT_TRUE(spinUntil([] { return PersonNameBook::instance().boundAccount() == QStringLiteral("b1"); }));
    EXPECT_EQ(PersonNameBook::instance().remarkOf(QStringLiteral("p1")), std::nullopt);
    EXPECT_EQ(titleOf(QStringLiteral("p:p1")), QStringLiteral("小一"));
}

TEST_F(EngineCompositionTest, AWordListPushReachesTheSensitiveRuntime)
{
    runTask(sensitive.start(QStringLiteral("tokA"), server.baseUrl()));
    ASSERT_TRUE(spinUntil([this] { return !sensitive.busy(); }));
    const int before = wordListReads;
    NimNotificationService &service = root->services().nimSdk->notificationService();
    Q_EMIT service.customNotificationsReceived({NimCustomNotification{
        QStringLiteral("sys"), QStringLiteral("a1"), NimConversationType::P2p,
        QStringLiteral(R"({"t":"sensitive_lexicon","version":"v9"})"), 1'700'000'000'000}});
    EXPECT_TRUE(spinUntil([&] { return wordListReads > before; }));
}

// Booted straight into a hold, no sign-in window or shell ever starts: the engine itself gives
// the page the tray and the frameless window's caption, and the tray alone ends the program.
TEST_F(EngineCompositionTest, AHoldPageAtStartUpHidesToTheTrayWhichBringsItBackAndQuits)
{
    root->home().controller().onAccessHold(
        AccessHold{AccessHoldKind::Banned, QStringLiteral("违规"), std::nullopt, std::nullopt});
    ASSERT_TRUE(spinUntil([this] {
        const QWidget *shown = root->home().currentPage();
        return shown && shown->objectName() == QStringLiteral("banHoldPage");
    }));
    EXPECT_TRUE(root->windowFlags().testFlag(Qt::FramelessWindowHint));
    const std::optional<DskPorts> ports = dskLivePortHold().current();
    ASSERT_TRUE(ports.has_value());
    const auto *tray = dynamic_cast<const DskPluginTrayService *>(ports->tray.get());
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(spinUntil([tray] { return tray->icon() != nullptr; }));
    EXPECT_EQ(ports->tray->callLog().count(QStringLiteral("start")), 1);

    auto *close = root->home().currentPage()->findChild<QAbstractButton *>(QStringLiteral("dsk-caption-close"));
    ASSERT_NE(close, nullptr);
    // The page is current before the window has laid it in; the picture waits for that.
    EXPECT_TRUE(spinUntil([this] { return shotShowsContent(*root, QStringLiteral("engine-hold-ban.png")); }));
    QTest::mouseClick(close, Qt::LeftButton);
    // Hidden to the tray, or minimised where the platform shows no tray.
    EXPECT_TRUE(spinUntil([this] { return !root->isVisible() || root->isMinimized(); }));
    EXPECT_TRUE(ports->window->callLog().contains(QStringLiteral("close:main")));
    EXPECT_FALSE(ports->window->callLog().contains(QStringLiteral("quit")));

    ports->tray->emitTray(DskTrayAction::openMain);
    EXPECT_TRUE(spinUntil([this] { return root->isVisible() && !root->isMinimized(); }));
    ports->tray->emitTray(DskTrayAction::quit);
    EXPECT_EQ(ports->window->callLog().last(), QStringLiteral("quit"));
}

// A click on a friend-request notice, through the engine's own click handler: the window comes
// back and the requests page opens over the signed-in window, as the live home opens it.
TEST_F(EngineCompositionTest, AClickedFriendRequestNoticeOpensTheRequestsPage)
{
    server.on(QStringLiteral("GET /api/v1/friends/requests"),
              FakeReply::ok(R"({"items":[{"id":5,"from_accid":"u5","to_accid":"a1","status":"pending",)"
                            R"("created_at":"2026-03-07T10:00:00Z","nickname":"五"}]})"));
    // Signed in through the window's own hand-over: the start showed the sign-in window.
    runTask(root->home().controller().loggedIn(SessionInfo{QStringLiteral("a1"), QStringLiteral("tokA")}));
    ASSERT_TRUE(spinUntil([this] { return dynamic_cast<DskLiveHomePage *>(root->home().currentPage()) != nullptr; }));
    auto *live = dynamic_cast<DskLiveHomePage *>(root->home().currentPage());
    root->showMinimized();

    const std::optional<DskPorts> ports = dskLivePortHold().current();
    ASSERT_TRUE(ports.has_value());
    auto *notifications = dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get());
    ASSERT_NE(notifications, nullptr);
    ASSERT_NE(notifications->clicks(), nullptr) << "the engine gave its notices no click";
    // What the desktop's click signal reaches for a notice the page raised.
    notifications->clicks()->remember(41, friendNoticeTap(QStringLiteral("request")));
    notifications->clicks()->onActionInvoked(41, DskNoticeClicks::kDefaultAction);

    // The page has no meta-object of its own: found by its name, then by its type.
    ASSERT_TRUE(spinUntil([this] {
        return dynamic_cast<FriendsPage *>(root->findChild<QWidget *>(QStringLiteral("friendsPage"))) != nullptr;
    }));
    PageStack *stack = PageStack::of(live);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->top()->name(), QStringLiteral("friendRequests"));
    EXPECT_TRUE(ports->window->callLog().contains(QStringLiteral("open:") + kDskMainWindowId));
    EXPECT_TRUE(spinUntil([this] { return root->isVisible() && !root->isMinimized(); }));
    EXPECT_FALSE(FriendNoticeRouter::instance().hasNotice());
    // The page is the live home's: what it shows counts as seen on that home's cursor.
    EXPECT_TRUE(spinUntil([live] { return live->friendRequests().pendingIds() == QList<qint64>{5}; }));
    EXPECT_EQ(live->friendRequests().unreadCount(), 0);
    EXPECT_TRUE(shotShowsContent(*root, QStringLiteral("engine-notice-requests.png")));
}

// An acceptance notice opens the friend's profile over the signed-in window; one without an
// account opens nothing.
TEST_F(EngineCompositionTest, AClickedAcceptanceNoticeOpensTheFriendsProfileOnlyWithAnAccount)
{
    server.on(QStringLiteral("GET /api/v1/users/u5/card"),
              FakeReply::ok(R"({"accid":"u5","nickname":"五","friend":true})"));
    // Signed in through the window's own hand-over: the start showed the sign-in window.
    runTask(root->home().controller().loggedIn(SessionInfo{QStringLiteral("a1"), QStringLiteral("tokA")}));
    ASSERT_TRUE(spinUntil([this] { return dynamic_cast<DskLiveHomePage *>(root->home().currentPage()) != nullptr; }));
    auto *live = dynamic_cast<DskLiveHomePage *>(root->home().currentPage());
    PageStack *stack = PageStack::of(live);
    ASSERT_NE(stack, nullptr);
    const std::optional<DskPorts> ports = dskLivePortHold().current();
    ASSERT_TRUE(ports.has_value());
    auto *notifications = dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get());
    ASSERT_NE(notifications, nullptr);
    ASSERT_NE(notifications->clicks(), nullptr);

    notifications->clicks()->remember(42, friendNoticeTap(QStringLiteral("accepted")));
    notifications->clicks()->onActionInvoked(42, DskNoticeClicks::kDefaultAction);
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(stack->depth(), 1) << "an acceptance without an account opens nothing";

    notifications->clicks()->remember(43, friendNoticeTap(QStringLiteral("accepted"), QStringLiteral("u5")));
    notifications->clicks()->onActionInvoked(43, DskNoticeClicks::kDefaultAction);
    // The page has no meta-object of its own: found by its name, then by its type.
    const auto findProfile = [this] {
        return dynamic_cast<FriendProfilePage *>(root->findChild<QWidget *>(QStringLiteral("friendProfilePage")));
    };
    ASSERT_TRUE(spinUntil([&] { return findProfile() != nullptr; }));
    FriendProfilePage *profile = findProfile();
    EXPECT_EQ(stack->top()->name(), QStringLiteral("friendProfile"));
    EXPECT_EQ(profile->state().accid(), QStringLiteral("u5"));
    EXPECT_TRUE(profile->state().showsRelation()) << "opened as a friend";
    ASSERT_TRUE(spinUntil([profile] { return profile->state().loaded(); }));
    EXPECT_EQ(profile->state().shownName(), QStringLiteral("五"));
    EXPECT_TRUE(shotShowsContent(*root, QStringLiteral("engine-notice-profile.png")));
    // Closed before the window goes, so that the push waiting on it ends.
    stack->pop();
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A clicked message notification brings the hidden window back with that conversation open;
// one for someone who is not a friend says so and opens their profile.
TEST_F(EngineCompositionTest, AClickedMessageNoticeOpensItsConversationInTheMessagesPane)
{
    server.on(QStringLiteral("POST /api/v1/conversations"), [](const RecordedRequest &request) {
        if (request.body.contains("\"p1\""))
            return FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"p1","nickname":"小一"}})");
        return FakeReply::json(403, R"({"code":"NOT_FRIEND","msg":"请先添加对方为好友"})");
    });
    server.on(QStringLiteral("GET /api/v1/users/p9/card"), FakeReply::ok(R"({"accid":"p9","nickname":"九"})"));
    // Signed in through the window's own hand-over: the start showed the sign-in window.
    runTask(root->home().controller().loggedIn(SessionInfo{QStringLiteral("a1"), QStringLiteral("tokA")}));
    ASSERT_TRUE(spinUntil([this] { return dynamic_cast<DskLiveHomePage *>(root->home().currentPage()) != nullptr; }));
    auto *live = dynamic_cast<DskLiveHomePage *>(root->home().currentPage());
    root->show();
    ASSERT_TRUE(spinUntil([live] { return live->home().mounted(); }));
    live->shell().state().list().selectPane(DskPane::contacts);
    root->hide();

    const std::optional<DskPorts> ports = dskLivePortHold().current();
    ASSERT_TRUE(ports.has_value());
    auto *notifications = dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get());
    ASSERT_TRUE(notifications && notifications->clicks());
    notifications->clicks()->remember(51, messageNotifyTap({QStringLiteral("p1"), MessageNotifyKind::p2p}));
    notifications->clicks()->onActionInvoked(51, DskNoticeClicks::kDefaultAction);
    ASSERT_TRUE(spinUntil([live] { return live->home().selectedKey() == QStringLiteral("p:p1"); }));
    EXPECT_TRUE(spinUntil([live] { return live->home().openedRow() && live->home().openedRow()->id == 7; }));
    EXPECT_EQ(live->shell().state().list().pane(), DskPane::messages);
    EXPECT_TRUE(spinUntil([this] { return root->isVisible() && !root->isMinimized(); }));

    notifications->clicks()->remember(52, messageNotifyTap({QStringLiteral("p9"), MessageNotifyKind::p2p}));
    notifications->clicks()->onActionInvoked(52, DskNoticeClicks::kDefaultAction);
    const auto findProfile = [this] {
        return dynamic_cast<FriendProfilePage *>(root->findChild<QWidget *>(QStringLiteral("friendProfilePage")));
    };
    ASSERT_TRUE(spinUntil([&] { return findProfile() != nullptr; }));
    EXPECT_EQ(findProfile()->state().accid(), QStringLiteral("p9"));
    EXPECT_EQ(live->home().selectedKey(), QStringLiteral("p:p1")) << "the open chat stays";
    PageStack *stack = PageStack::of(live);
    ASSERT_NE(stack, nullptr);
    stack->pop();
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace orvane::test
