/*
 * Checks how the desktop's notification permission is answered and when the automatic request
 * opens the settings. Over a bus the answer follows whether org.freedesktop.Notifications has an
 * owner at that moment; over a peer connection the connection itself is enough, and without a
 * connection the answer is unavailable. The bus test talks to a private dbus-daemon which the
 * fixture starts and stops, so a notification service of the desktop cannot change the result. The
 * last test replaces the port with a scripted one and counts its calls.
 */
#include "core/base/debug_log.h"
#include "fake_notification_daemon.h"
#include "platform/notify_permission.h"
#include "run_task.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeNotificationDaemon;

// The name the test service claims, and below it the path its object is registered at; the
// permission follows the ownership of the name.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// A message bus of the test's own: nothing runs on it but what the test puts there, and no
// service is started on demand.
class NotifyPermissionBusTest : public ::testing::Test
{
protected:
    // Works in a fixed order: write the configuration, start the daemon, read the address it
    // prints, connect the client. Each ASSERT or skip returns early, and then gtest leaves out the
    // test body but still runs TearDown.
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        // The folder holds both the configuration and the daemon's socket, so nothing can start
        // without it.
        ASSERT_TRUE(folder.isValid());
        const QString config = QDir(folder.path()).filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(folder.path())
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                     "</policy></busconfig>");
        file.close();
        // With --nofork the daemon stays the direct child of this QProcess, so terminate() in
        // TearDown reaches it. --print-address=1 writes the address to standard output, where it
        // is read below.
        process.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        ASSERT_TRUE(process.waitForStarted(10'000));
        // The socket's name is picked by the daemon inside the folder, so the address is known
        // only from this line. Reading before a whole line has arrived would give an empty or cut
        // address.
        ASSERT_TRUE(test::spinUntil([this] { return process.canReadLine(); }));
        address = QString::fromUtf8(process.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kClient));
        ASSERT_TRUE(client->isConnected()) << client->lastError().message().toStdString();
    }
    // Must also cope with a SetUp that stopped halfway: client may still be null and the process
    // may never have started.
    void TearDown() override
    {
        // Qt closes a named connection only when no QDBusConnection refers to it any more, so the
        // fixture's own copy goes before the disconnect by name.
        client.reset();
        QDBusConnection::disconnectFromBus(kClient);
        QDBusConnection::disconnectFromBus(kService);
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(10'000);
        }
    }

    const QString kClient = QStringLiteral("orvane-permission-client");
    const QString kService = QStringLiteral("orvane-permission-service");
    QTemporaryDir folder;
    QProcess process;
    QString address;
    std::unique_ptr<QDBusConnection> client;
    // Stands in for the desktop's notification service once a test registers it. Inside SetUp a
    // local string of the same name hides this member.
    FakeNotificationDaemon daemon;
};

// One permission object is asked three times while the owner of the name comes and goes, so an
// answer remembered from the first check would fail the test.
TEST_F(NotifyPermissionBusTest, GrantedOnlyWhileANotificationServiceOwnsItsName)
{
    IoNotifyPermission permission(*client);
    EXPECT_EQ(test::runTask(permission.check()), NotifyPermission::unavailable);

    QDBusConnection service = QDBusConnection::connectToBus(address, kService);
    ASSERT_TRUE(service.isConnected());
    // The object is registered before the name is claimed, so whoever sees the name owned also
    // finds the object behind it.
    ASSERT_TRUE(service.registerObject(kNotificationsPath, &daemon, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(kNotifications));
    EXPECT_EQ(test::runTask(permission.check()), NotifyPermission::granted);

    ASSERT_TRUE(service.unregisterService(kNotifications));
    EXPECT_EQ(test::runTask(permission.check()), NotifyPermission::unavailable);
}

TEST(NotifyPermissionTest, NoBusIsUnavailableAndAPeerConnectionIsItsService)
{
    const QString name = QStringLiteral("orvane-permission-nowhere");
    QTemporaryDir folder;
    {
        // No socket exists at this path, so the connection is never established. The inner block
        // ends the permission object, and any connection it holds, before the name is
        // disconnected.
        IoNotifyPermission nowhere(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + QDir(folder.path()).filePath(QStringLiteral("none")), name));
        EXPECT_EQ(test::runTask(nowhere.check()), NotifyPermission::unavailable);
    }
    QDBusConnection::disconnectFromBus(name);

    QDBusServer server(QStringLiteral("unix:dir=") + folder.path());
    // Lets the peer in without proving a user id, so the connection does not hang on how the two
    // ends authenticate.
    server.setAnonymousAuthenticationAllowed(true);
    const QString peer = QStringLiteral("orvane-permission-peer");
    {
        // A peer connection has no bus daemon and so no service names to look up; the answer is
        // granted although nobody registered org.freedesktop.Notifications.
        IoNotifyPermission direct(QDBusConnection::connectToPeer(server.address(), peer));
        EXPECT_EQ(test::runTask(direct.check()), NotifyPermission::granted);
    }
    QDBusConnection::disconnectFromPeer(peer);
}

// A port whose answers the test sets, counting what is asked of it.
class ScriptedPermission final : public NotifyPermissionPort
{
public:
    ScriptedPermission(NotifyPermission state, bool asked) : state_(state), asked_(asked) {}
    QCoro::Task<NotifyPermission> check() override
    {
        ++checks;
        co_return state_;
    }
    QCoro::Task<bool> autoAsked() override { co_return asked_; }
    QCoro::Task<void> openSettings() override
    {
        ++settingsOpened;
        co_return;
    }
    int checks = 0;
    int settingsOpened = 0;

private:
    NotifyPermission state_;
    bool asked_;
};

// Traced for the last case: the first check gives unavailable, autoAsked gives false, the second
// check still gives unavailable, and the settings open once. The other cases stop after one check.
TEST(NotifyPermissionTest, TheAutomaticRequestOpensTheSettingsOnlyWhenStillUndecided)
{
    struct Case
    {
        const char *name;
        NotifyPermission state;
        bool asked;
        bool opens;
    };
    const Case cases[] = {
        {"granted", NotifyPermission::granted, false, false},
        {"refused for good", NotifyPermission::permanent, false, false},
        {"asked before", NotifyPermission::unavailable, true, false},
        {"undecided and never asked", NotifyPermission::unavailable, false, true},
    };
    QStringList logged;
    // The sink belongs to the one DebugLog instance and refers to the local list, so it has to be
    // replaced before this test returns.
    DebugLog::instance().setSink([&logged](const QString &line) { logged.append(line); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        auto port = std::make_shared<ScriptedPermission>(c.state, c.asked);
        test::runTask(autoRequestNotifyPermission(port));
        EXPECT_EQ(port->settingsOpened, c.opens ? 1 : 0);
        EXPECT_EQ(port->checks, c.opens ? 2 : 1); // read once more before the settings open
        EXPECT_EQ(logged.join(QLatin1Char('\n')).contains(QStringLiteral("==requestNotificationPermission==")), c.opens);
    }
    DebugLog::instance().setSink({});

    // This platform's port counts the request as made, so it never opens anything.
    auto io = std::make_shared<IoNotifyPermission>([]() -> QCoro::Task<bool> { co_return false; });
    // True although the task handed to the port answers false.
    EXPECT_TRUE(test::runTask(io->autoAsked()));
}

} // namespace
} // namespace orvane
