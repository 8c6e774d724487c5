// Tapped notices in the faces the home builds itself, as the program composes them: the engine's
// own start-up in the face (--layout=phone, --shell=legacy) over the loopback product server, the
// desktop's notification service answered by this process, and clicks handed back the way the
// service hands them.
#include "engine_rig.h"
#include "app/home/home_controller.h"
#include "app/home/ovix_home.h"
#include "app/home/signed_in_services.h"
#include "desktop/host/desktop_host.h"
#include "notices/message_notify.h"
#include "app/root/ovix_app.h"
#include "contacts/friend_consent_watch.h"
#include "contacts/friend_notice.h"
#include "contacts/friends_badge.h"
#include "contacts/person_name_book.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/notify/dsk_notification_service.h"
#include "desktop/ports/dsk_ports.h"
#include "fake_notification_daemon.h"
#include "fake_server.h"
#include "friends/friend_profile_state.h"
#include "friends/friend_requests_state.h"
#include "friends/friends_page.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "manual_time.h"
#include "network_threads.h"
#include "people/friend_profile_page.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/sensitive_runtime.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"
#include "ui/window/app_layout.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kDaemonService = QStringLiteral("org.freedesktop.Notifications");
const QString kDaemonPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDaemonBus = QStringLiteral("phone-friends-notification-daemon");

class EngineFaceTapsTest : public ::testing::Test, protected EngineRig
{
protected:
    EngineFaceTapsTest()
    {
        dskLivePortHold().clear();
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/friends/requests"),
                  FakeReply::ok(R"({"items":[{"id":5,"from_accid":"u5","to_accid":"a1","status":"pending",)"
                                R"("created_at":"2026-03-07T10:00:00Z","nickname":"五"}]})"));
        server.on(QStringLiteral("GET /api/v1/users/u5/card"), FakeReply::ok(R"({"accid":"u5","nickname":"五"})"));
    }
    // The engine started in a face, as the program's main fixes it first.
    void start(std::optional<AppLayout> layout, std::optional<QString> shell = std::nullopt)
    {
        fixCommandLineLayout(layout);
        fixDskShell(std::move(shell));
        EngineEnvironment environment = EngineRig::environment();
        environment.makeSdk = [] { return createNimSdk(); };
        root = runTask(startEngine({}, environment));
    }
    ~EngineFaceTapsTest() override
    {
        endEngine(root);
        if (daemonBus && daemonBus->isConnected()) {
            daemonBus->unregisterObject(kDaemonPath);
            daemonBus->unregisterService(kDaemonService);
        }
        daemonBus.reset();
        QDBusConnection::disconnectFromBus(kDaemonBus);
    }

    // The desktop's notification service on the session bus, answered here; false where the bus
    // has none to lend or a service of its own.
    bool serveNotifications()
    {
        daemon.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        daemonBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kDaemonBus));
        if (!daemonBus->isConnected() || !daemonBus->registerService(kDaemonService))
            return false;
        return daemonBus->registerObject(kDaemonPath, &daemon, QDBusConnection::ExportAllSlots);
    }


    // The face's signed-in page, shown, with the home's services on it.
    QWidget *signIn()
    {
        runTask(root->home().controller().loggedIn(SessionInfo{QStringLiteral("a1"), QStringLiteral("tokA")}));
        root->show();
        QWidget *page = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            page = root->home().currentPage();
            return page && page->isVisible() && SignedInServices::of(page);
        }));
        return page;
    }

    // A message tapped while its conversation is still being asked for, and the session ends
    // meanwhile: the page and its services go, the late answer opens nothing.
    void expectATapOutlivedByItsPageOpensNothing()
    {
        if (!serveNotifications())
            GTEST_SKIP() << "no session bus to answer notifications on";
        server.on(QStringLiteral("POST /api/v1/conversations"), FakeReply::never());
        server.on(QStringLiteral("POST /api/v1/auth/logout"), FakeReply::ok("{}"));
        ASSERT_NE(signIn(), nullptr);
        FriendsBadge::instance().noticeRoute().show(
            FriendNotice{QStringLiteral("u5"), QStringLiteral("新的好友申请"), QStringLiteral("五"), QStringLiteral("request")});
        ASSERT_TRUE(spinUntil([&] { return !daemon.notified.isEmpty(); })) << "the engine's notification service is up";
        click(64, messageNotifyTap({QStringLiteral("u5"), MessageNotifyKind::p2p}));
        ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("POST /api/v1/conversations")) == 1; }));
        runTask(root->home().controller().logout());
        ASSERT_TRUE(spinUntil([&] { return !SignedInServices::of(root->home().currentPage()); }));
        server.answerHeld(FakeReply::ok(R"({"id":41,"conv_type":"p2p","peer":{"accid":"u5","nickname":"五"}})"));
        for (int turn = 0; turn < 20; ++turn)
            settle();
        EXPECT_EQ(root->pages().depth(), 1) << "nothing opened over the sign-in window";
    }

    // What the engine's notification service hands back for a click on a notice with this tap.
    void click(uint id, const QVariantMap &tap)
    {
        const std::optional<DskPorts> ports = dskLivePortHold().current();
        ASSERT_TRUE(ports.has_value()) << "the phone layout keeps the engine's notification service";
        auto *service = dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get());
        ASSERT_TRUE(service && service->clicks()) << "its notices offer a click";
        service->clicks()->remember(id, tap);
        service->clicks()->onActionInvoked(id, DskNoticeClicks::kDefaultAction);
    }

    template<typename Page>
    Page *topPage(const QString &name) const
    {
        const PageRoute *top = root->pages().top();
        return top && top->name() == name ? dynamic_cast<Page *>(top->page()) : nullptr;
    }

    std::unique_ptr<OvixApp> root;
    FakeNotificationDaemon daemon;
    std::unique_ptr<QDBusConnection> daemonBus;
};

// An acceptance found while the window is away raises the window's notice, and its click opens
// the new friend's profile over the phone home.
TEST_F(EngineFaceTapsTest, APhoneAcceptanceRaisesANoticeWhoseClickOpensTheProfile)
{
    start(AppLayout::Phone);
    if (!serveNotifications())
        GTEST_SKIP() << "no session bus to answer notifications on";
    ASSERT_NE(signIn(), nullptr);
    root->hide();
    FriendConsentWatch::instance().notifyFriendAcceptedAway(QStringLiteral("u5"), QStringLiteral("五"));
    ASSERT_TRUE(spinUntil([&] {
        for (const QVariantList &notice : daemon.notified)
            if (notice.at(0).toString() == kFriendNoticeAcceptedTitle && notice.at(1).toString().contains(QStringLiteral("五")))
                return true;
        return false;
    })) << "the acceptance reaches the notification service";

    click(61, friendNoticeTap(QStringLiteral("accepted"), QStringLiteral("u5")));
    FriendProfilePage *profile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (profile = topPage<FriendProfilePage>(QStringLiteral("friendProfile"))); }));
    EXPECT_EQ(profile->state().accid(), QStringLiteral("u5"));
    EXPECT_TRUE(profile->state().showsRelation()) << "opened as a friend";
    EXPECT_TRUE(spinUntil([this] { return root->isVisible(); })) << "the click brings the window back";
}

// A request's click opens the requests page over the phone home; its rows open the person.
TEST_F(EngineFaceTapsTest, APhoneRequestClickOpensTheRequestsWhoseRowsOpenThePerson)
{
    start(AppLayout::Phone);
    if (!serveNotifications())
        GTEST_SKIP() << "no session bus to answer notifications on";
    ASSERT_NE(signIn(), nullptr);
    // The request's notice, raised as the friends badge raises one for a pushed request.
    FriendsBadge::instance().noticeRoute().show(
        FriendNotice{QStringLiteral("u5"), QStringLiteral("新的好友申请"), QStringLiteral("五"), QStringLiteral("request")});
    ASSERT_TRUE(spinUntil([&] { return !daemon.notified.isEmpty(); }));
    click(62, friendNoticeTap(QStringLiteral("request")));
    FriendsPage *requests = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (requests = topPage<FriendsPage>(QStringLiteral("friendRequests"))); }));
    ASSERT_TRUE(spinUntil([&] { return requests->state()->items().size() == 1; }));
    requests->openRequest(requests->state()->items().first());
    FriendProfilePage *profile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (profile = topPage<FriendProfilePage>(QStringLiteral("friendProfile"))); }));
    EXPECT_EQ(profile->state().accid(), QStringLiteral("u5"));
}

TEST_F(EngineFaceTapsTest, APhoneTapOutlivedByItsPageOpensNothing)
{
    start(AppLayout::Phone);
    expectATapOutlivedByItsPageOpensNothing();
}

TEST_F(EngineFaceTapsTest, ALegacyTapOutlivedByItsPageOpensNothing)
{
    start(std::nullopt, QStringLiteral("legacy"));
    expectATapOutlivedByItsPageOpensNothing();
}

} // namespace
} // namespace orvane::test
