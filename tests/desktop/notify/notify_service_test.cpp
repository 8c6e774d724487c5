/*
 * Desktop notices are tested against a fake notification daemon reached over a private
 * peer-to-peer D-Bus connection, so the user's own desktop is not involved. Calls travel from the
 * service through `bus` to the daemon, which records them; signals go back from the server's end
 * of the same connection. Time is manual, so a timeout passes without real waiting. Since signals
 * are delivered by the event loop, tests that expect nothing to happen send a last signal with a
 * visible effect and wait for that one.
 */
#include "desktop/notify/dsk_notification_service.h"
#include "contacts/friend_notice.h"
#include "fake_notification_daemon.h"
#include "manual_time.h"
#include "platform/notify_permission.h"
#include "run_task.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <optional>

namespace orvane {
namespace {

using test::FakeNotificationDaemon;

class NotificationServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // A D-Bus address of the form unix:dir= creates a socket with a fresh name in that folder,
        // so parallel runs do not collide.
        server = std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + folder.path());
        server->setAnonymousAuthenticationAllowed(true);
        // Runs when the client connects, and exports the daemon on the server's end of that
        // connection. Only the connection's name is kept, from which later code gets a handle
        // again. The copy is needed because the signal hands over a const reference and
        // registerObject is not const.
        QObject::connect(server.get(), &QDBusServer::newConnection, [this](const QDBusConnection &connection) {
            serverSide = connection.name();
            QDBusConnection(connection).registerObject(kDaemonPath, &daemon, QDBusConnection::ExportAllSlots);
            ++accepted;
        });
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToPeer(server->address(), kPeer));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
        // The connection is accepted through the event loop, so being connected on the client side
        // does not yet mean the daemon is registered. Without this wait a first call could find no
        // object to answer it.
        ASSERT_TRUE(test::spinUntil([this] { return accepted > 0; }));
    }
    void TearDown() override
    {
        // Our handle goes first, then the named connection is closed. The next test reuses the
        // name, and Qt would otherwise hand it the old connection to a server that is gone.
        bus.reset();
        QDBusConnection::disconnectFromPeer(kPeer);
    }

    const QString kPeer = QStringLiteral("orvane-notify-peer");
    const QString kDaemonPath = QStringLiteral("/org/freedesktop/Notifications");
    QString serverSide;
    // The daemon's signals, as a desktop sends them on a click or when a notice goes.
    void emitInvoked(uint id, const QString &key)
    {
        // The signal has to leave from the server's end, at the daemon's path and interface. The
        // argument types matter too: an unsigned id followed by a string is the signature
        // ActionInvoked has in the notification standard.
        QDBusMessage signal = QDBusMessage::createSignal(kDaemonPath, kDaemonInterface, QStringLiteral("ActionInvoked"));
        signal << id << key;
        QDBusConnection(serverSide).send(signal);
    }
    void emitClosed(uint id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kDaemonPath, kDaemonInterface, QStringLiteral("NotificationClosed"));
        signal << id << uint(2); // dismissed by the user
        QDBusConnection(serverSide).send(signal);
    }

    const QString kDaemonInterface = QStringLiteral("org.freedesktop.Notifications");
    // Declared before the server, so it is destroyed after it and the socket's folder exists for
    // as long as the server does.
    QTemporaryDir folder;
    FakeNotificationDaemon daemon;
    std::unique_ptr<QDBusServer> server;
    std::unique_ptr<QDBusConnection> bus;
    int accepted = 0;
    test::ManualTime time;
};

TEST_F(NotificationServiceTest, SendsTheNoticeEscapingTheBodyOnlyForAMarkupServer)
{
    DskDesktopNotificationService plain(*bus, time);
    test::runTask(plain.show({QStringLiteral("新的朋友"), QStringLiteral("a <b> & c")}));
    // The capabilities change before the second service is created, so the outcome does not hang
    // on the moment at which a service asks for them.
    daemon.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
    DskDesktopNotificationService markup(*bus, time);
    test::runTask(markup.show({QStringLiteral("更新"), QStringLiteral("a <b>"), DskNoticeLevel::urgent}));

    // In each record the title and body are followed by the urgency and the timeout. A normal
    // notice has urgency 1 and timeout -1, which leaves the duration to the desktop; an urgent one
    // has 2 and 0, which means it does not expire. The first body keeps its raw "<b>" because that
    // server does not announce markup.
    ASSERT_EQ(daemon.notified.size(), 2);
    EXPECT_EQ(daemon.notified.at(0),
              (QVariantList{QStringLiteral("新的朋友"), QStringLiteral("a <b> & c"), QVariant::fromValue<uchar>(1), -1}));
    EXPECT_EQ(daemon.notified.at(1),
              (QVariantList{QStringLiteral("更新"), QStringLiteral("a &lt;b&gt;"), QVariant::fromValue<uchar>(2), 0}));
}

// A permission answered by the test, counting how often it is read.
class FixedPermission final : public NotifyPermissionPort
{
public:
    explicit FixedPermission(NotifyPermission state) : state_(state) {}
    QCoro::Task<NotifyPermission> check() override
    {
        ++checks;
        co_return state_;
    }
    QCoro::Task<bool> autoAsked() override { co_return true; }
    QCoro::Task<void> openSettings() override { co_return; }
    int checks = 0;

private:
    NotifyPermission state_;
};

TEST_F(NotificationServiceTest, ShowsNothingUnlessNotificationsAreGranted)
{
    struct Case
    {
        const char *name;
        NotifyPermission state;
        bool shown;
    };
    const Case cases[] = {
        {"granted", NotifyPermission::granted, true},
        {"refused for good", NotifyPermission::permanent, false},
        {"no notification service", NotifyPermission::unavailable, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one daemon, so its record is emptied to let the count below belong to
        // this case alone.
        daemon.notified.clear();
        auto permission = std::make_shared<FixedPermission>(c.state);
        DskDesktopNotificationService service(*bus, time, {}, permission);
        test::runTask(service.show({QStringLiteral("t"), QStringLiteral("b")}));
        // A second notice shows whether the permission is read again: two notices must give two
        // checks, also when nothing is shown.
        test::runTask(service.show({QStringLiteral("t2"), QStringLiteral("b2")}));
        EXPECT_EQ(daemon.notified.size(), c.shown ? 2 : 0);
        EXPECT_EQ(permission->checks, 2); // asked afresh for each notice
    }
}

TEST_F(NotificationServiceTest, AServerThatNeverAnswersIsLeftAtTheLimit)
{
    daemon.answerNotify = false;
    DskDesktopNotificationService service(*bus, time);
    // Started keeps the task running without waiting for it, which leaves the test free to move
    // the clock while the answer is outstanding.
    test::Started<void> shown(service.show({QStringLiteral("t"), QStringLiteral("b")}));
    // The call must have reached the daemon before the clock moves, so that what runs out is the
    // wait for its answer.
    ASSERT_TRUE(test::spinUntil([this] { return !daemon.notified.isEmpty(); }));
    EXPECT_FALSE(shown.done());
    time.advance(DskDesktopNotificationService::kLimit);
    ASSERT_TRUE(shown.waitDone());
    // Running into the limit ends the task normally; a caller of show() sees no exception.
    EXPECT_FALSE(shown.error());
}

TEST_F(NotificationServiceTest, WithoutANotificationServiceShowCompletesQuietly)
{
    // The connection stays up but nothing lives at the daemon's path any more, so calls are
    // answered with an error instead of silence.
    QDBusConnection(serverSide).unregisterObject(kDaemonPath);
    DskDesktopNotificationService service(*bus, time);
    EXPECT_NO_THROW(test::runTask(service.show({QStringLiteral("t"), QStringLiteral("b")})));
    EXPECT_TRUE(daemon.notified.isEmpty());
}

// A click on the body of one of our notices hands its tap on, once; anything else does nothing.
// Each case raises the notice under test, then a marker notice whose click ends the wait, so
// a signal that should do nothing has had its chance by then.
TEST_F(NotificationServiceTest, AClickOnOurNoticeHandsItsTapOnOnce)
{
    // The two taps differ, so the handler's record tells the notice under test from the marker.
    const QVariantMap tap = friendNoticeTap(QStringLiteral("accepted"), QStringLiteral("ov2"));
    const QVariantMap marker = friendNoticeTap(QStringLiteral("request"));
    enum class Step { invoke, invokeOther, invokeOtherKey, close };
    struct Case
    {
        const char *name;
        QList<Step> steps;
        int handed; // times the tap under test reaches the handler
    };
    const QList<Case> cases = {
        {"a click", {Step::invoke}, 1},
        {"a second click of the same notice", {Step::invoke, Step::invoke}, 1},
        {"another program's notice", {Step::invokeOther}, 0},
        {"another action of ours", {Step::invokeOtherKey}, 0},
        {"closed, then clicked", {Step::close, Step::invoke}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QVariantMap> handed;
        DskDesktopNotificationService service(*bus, time, [&handed](const QVariantMap &got) { handed.append(got); });
        test::runTask(service.show({QStringLiteral("对方同意"), QStringLiteral("小二 已同意你的好友申请"),
                                    DskNoticeLevel::normal, tap}));
        // The daemon's record keeps growing over the cases, so the id is worked out from its
        // current length, right after the notice was shown and before the marker adds another.
        const uint id = FakeNotificationDaemon::idOf(daemon.notified.size());
        test::runTask(service.show({QStringLiteral("新的朋友"), QStringLiteral("b"), DskNoticeLevel::normal, marker}));
        const uint markerId = FakeNotificationDaemon::idOf(daemon.notified.size());
        // Actions are sent as pairs of key and label. The key "default" is the one the
        // notification standard ties to a click on the notice itself, so its label can stay empty.
        EXPECT_EQ(daemon.actions.last(), (QStringList{QStringLiteral("default"), QString()}));

        for (const Step step : c.steps) {
            switch (step) {
            case Step::invoke: emitInvoked(id, QStringLiteral("default")); break;
            // An id that this service was not given stands for a notice raised by some other
            // program, whose signals reach it as well.
            case Step::invokeOther: emitInvoked(id + 100, QStringLiteral("default")); break;
            case Step::invokeOtherKey: emitInvoked(id, QStringLiteral("reply")); break;
            case Step::close: emitClosed(id); break;
            }
        }
        // Signals on one connection arrive in the order they were sent, so once the marker's tap
        // is handed on, the steps before it have been dealt with.
        emitInvoked(markerId, QStringLiteral("default"));
        ASSERT_TRUE(test::spinUntil([&] { return handed.contains(marker); }));
        EXPECT_EQ(handed.count(tap), c.handed);
        // One more than the expected taps, for the marker. With two clicks on the same notice that
        // is 1 + 1 = 2, so neither a repeated tap nor a stray one goes unnoticed.
        EXPECT_EQ(handed.size(), c.handed + 1);
    }
}

TEST_F(NotificationServiceTest, ANoticeWithoutATapOffersNoClick)
{
    // A clickable notice needs both a tap and a handler. The first service has a handler but its
    // notice has no tap, the second has a tap but no handler, and both must send an empty action
    // list.
    DskDesktopNotificationService service(*bus, time, [](const QVariantMap &) { FAIL() << "nothing to hand on"; });
    test::runTask(service.show({QStringLiteral("版本更新"), QStringLiteral("发现新版本 1.2.0")}));
    DskDesktopNotificationService noHandler(*bus, time);
    test::runTask(noHandler.show({QStringLiteral("新的朋友"), QStringLiteral("b"), DskNoticeLevel::normal,
                                  friendNoticeTap(QStringLiteral("request"))}));
    EXPECT_EQ(daemon.actions, (QList<QStringList>{{}, {}}));
    // With a handler the click record exists and stays empty; without one it is not created at
    // all, hence the null pointer.
    EXPECT_EQ(service.clicks()->size(), 0);
    EXPECT_EQ(noHandler.clicks(), nullptr);
}

// Notices kept in the desktop's history are never closed: the oldest are forgotten.
TEST(DskNoticeClicksTest, RemembersOnlyTheNewestNotices)
{
    QList<QVariantMap> handed;
    DskNoticeClicks clicks([&handed](const QVariantMap &tap) { handed.append(tap); });
    // Goes one past the limit, so remembering the last notice pushes out exactly one, the oldest,
    // with id 1.
    for (uint id = 1; id <= DskNoticeClicks::kMaxRemembered + 1; ++id)
        clicks.remember(id, {{QStringLiteral("kind"), QString::number(id)}});
    EXPECT_EQ(clicks.size(), DskNoticeClicks::kMaxRemembered);
    // The click on 1 must do nothing, while 2, now the oldest one kept, still hands its tap on.
    clicks.onActionInvoked(1, DskNoticeClicks::kDefaultAction);
    clicks.onActionInvoked(2, DskNoticeClicks::kDefaultAction);
    EXPECT_EQ(handed, (QList<QVariantMap>{{{QStringLiteral("kind"), QStringLiteral("2")}}}));
}

// The service goes while the daemon still owes the answer to Notify: the answer and a click
// that come afterwards reach nothing.
TEST_F(NotificationServiceTest, ServiceDestroyedWithANoticeOutstanding)
{
    daemon.answerNotify = false;
    int handed = 0;
    // Declared outside the inner block so that the running task outlives the service it was
    // started on.
    std::optional<test::Started<void>> shown;
    {
        DskDesktopNotificationService service(*bus, time, [&handed](const QVariantMap &) { ++handed; });
        shown.emplace(service.show({QStringLiteral("新的朋友"), QStringLiteral("b"), DskNoticeLevel::normal,
                                    friendNoticeTap(QStringLiteral("request"))}));
        // Waits until the daemon holds the call, so the service is destroyed while the answer is
        // truly outstanding.
        ASSERT_TRUE(test::spinUntil([this] { return daemon.held.has_value(); }));
    }
    // The clock has not been advanced, so it is the service's destruction and not the time limit
    // that ends the task, and it does so without an error.
    ASSERT_TRUE(shown->waitDone());
    EXPECT_FALSE(shown->error());
    const uint id = FakeNotificationDaemon::idOf(daemon.notified.size());
    // The held message still allows a reply, which now arrives for a service that is gone,
    // followed by a click on the id it names.
    QDBusConnection(serverSide).send(daemon.held->createReply(id));
    emitInvoked(id, QStringLiteral("default"));
    // A live service's click, sent last, shows that the earlier signals have been delivered.
    QList<QVariantMap> later;
    DskDesktopNotificationService next(*bus, time, [&later](const QVariantMap &tap) { later.append(tap); });
    // The tap is remembered directly under a chosen id, because the daemon is still set not to
    // answer and show() would not get an id from it.
    next.clicks()->remember(7, friendNoticeTap(QStringLiteral("rejected")));
    emitInvoked(7, QStringLiteral("default"));
    ASSERT_TRUE(test::spinUntil([&later] { return !later.isEmpty(); }));
    EXPECT_EQ(handed, 0);
}

TEST(DskNotificationServiceTest, WithoutABusShowCompletesQuietly)
{
    test::ManualTime time;
    const QString name = QStringLiteral("orvane-nowhere");
    {
        // Nothing listens at this path, so the connection fails at once and the service starts
        // with a bus that was never connected.
        const QDBusConnection nowhere =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvane-bus"), name);
        ASSERT_FALSE(nowhere.isConnected());
        DskDesktopNotificationService service(nowhere, time);
        EXPECT_NO_THROW(test::runTask(service.show({QStringLiteral("t"), QStringLiteral("b")})));
    }
    // The inner block has already released the service and the local handle, so the name can be
    // dropped here without either still using it.
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
} // namespace orvane

