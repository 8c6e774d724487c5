// A message that arrives while the main window is away, as a user meets it: the desktop's
// notification service is asked for one notification, and a click on it brings the window back
// with that chat open.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "desktop/notify/dsk_notification_service.h"
#include "desktop/ports/dsk_ports.h"
#include "fake_notification_daemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace orvane::test {
namespace {

const QString kDaemonService = QStringLiteral("org.freedesktop.Notifications");
const QString kDaemonPath = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service on the test's session bus, answered by this process.
class MessageAlertsEndToEnd : public TwoUsersEndToEndTest
{
protected:
    void SetUp() override
    {
        TwoUsersEndToEndTest::SetUp();
        daemonBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("e2e-notification-daemon")));
        if (!daemonBus->isConnected())
            GTEST_SKIP() << "no session bus";
        if (!daemonBus->registerService(kDaemonService))
            GTEST_SKIP() << "the session bus has a notification service of its own";
        daemonBus->registerObject(kDaemonPath, &daemon, QDBusConnection::ExportAllSlots);
    }
    void TearDown() override
    {
        if (daemonBus && daemonBus->isConnected()) {
            daemonBus->unregisterObject(kDaemonPath);
            daemonBus->unregisterService(kDaemonService);
        }
        daemonBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-notification-daemon"));
        TwoUsersEndToEndTest::TearDown();
    }

    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kDaemonPath, kDaemonService, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        daemonBus->send(signal);
    }

    FakeNotificationDaemon daemon;
    std::unique_ptr<QDBusConnection> daemonBus;
};

TEST_F(MessageAlertsEndToEnd, AMessageWhileTheWindowIsAwayIsNotifiedAndTheClickOpensItsChat)
{
    daemon.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
    const Pair pair = registerAliceAndBob(QStringLiteral("早"));
    alice = startMainWindow(QStringLiteral("alice"));
    ASSERT_NO_FATAL_FAILURE(
        signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0; }));
    // Let the list settle once with the greeting, then send the window to the tray.
    for (int turn = 0; turn < 3; ++turn)
        waitFor([] { return false; }, std::chrono::milliseconds(300));
    alice->root->hide();

    sendThroughApi(pair.bob, pair.alice.accid, QStringLiteral("在吗"));
    // The test's session bus is shared with the other test programs running beside it, whose
    // windows may notify too: this window's notice is the one with Bob's name and text.
    const auto ours = [&] {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < daemon.notified.size(); ++i) {
            if (daemon.notified.at(i).at(0).toString() == bobName
                && daemon.notified.at(i).at(1).toString() == QStringLiteral("在吗"))
                found.append(i);
        }
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return !ours().isEmpty(); }));
    const qsizetype index = ours().first();
    EXPECT_TRUE(daemon.actions.at(index).contains(QStringLiteral("default")));

    // The window learns the notice's id from the service's answer, which may still be on its
    // way when the daemon has the notice: click once the window knows it, as a user would.
    const uint id = FakeNotificationDaemon::idOf(index + 1);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<DskPorts> ports = alice->ports->current();
        auto *service = ports ? dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get()) : nullptr;
        return service && service->clicks() && service->clicks()->remembers(id);
    }));
    click(id);
    ASSERT_TRUE(waitFor([&] { return alice->root->isVisible() && chatBodies(*alice).contains(QStringLiteral("在吗")); }));
    shoot(*alice, QStringLiteral("30-message-notification-opened"));
    // One conversation, one message: one notification.
    EXPECT_EQ(ours().size(), 1);
}

} // namespace
} // namespace orvane::test
