#include "desktop/notify/dsk_notification_service.h"
#include "manual_time.h"
#include "run_task.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The desktop's notification service as far as the program uses it, on the far end of a
// private peer connection.
class FakeNotificationDaemon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities;
    bool answerNotify = true;
    QList<QVariantList> notified;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout, const QDBusMessage &message)
    {
        Q_UNUSED(app);
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        notified.append({summary, body, hints.value(QStringLiteral("urgency")), timeout});
        if (!answerNotify)
            message.setDelayedReply(true); // and never answers
        return uint(notified.size());
    }
};

class NotificationServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        server = std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + folder.path());
        server->setAnonymousAuthenticationAllowed(true);
        QObject::connect(server.get(), &QDBusServer::newConnection, [this](const QDBusConnection &connection) {
            serverSide = connection.name();
            QDBusConnection(connection).registerObject(kDaemonPath, &daemon, QDBusConnection::ExportAllSlots);
            ++accepted;
        });
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToPeer(server->address(), kPeer));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
        ASSERT_TRUE(test::spinUntil([this] { return accepted > 0; }));
    }
    void TearDown() override
    {
        bus.reset();
        QDBusConnection::disconnectFromPeer(kPeer);
    }

    const QString kPeer = QStringLiteral("orvane-notify-peer");
    const QString kDaemonPath = QStringLiteral("/org/freedesktop/Notifications");
    QString serverSide;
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
    daemon.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")};
    DskDesktopNotificationService markup(*bus, time);
    test::runTask(markup.show({QStringLiteral("更新"), QStringLiteral("a <b>"), DskNoticeLevel::urgent}));

    ASSERT_EQ(daemon.notified.size(), 2);
    EXPECT_EQ(daemon.notified.at(0),
              (QVariantList{QStringLiteral("新的朋友"), QStringLiteral("a <b> & c"), QVariant::fromValue<uchar>(1), -1}));
    EXPECT_EQ(daemon.notified.at(1),
              (QVariantList{QStringLiteral("更新"), QStringLiteral("a &lt;b&gt;"), QVariant::fromValue<uchar>(2), 0}));
}

TEST_F(NotificationServiceTest, AServerThatNeverAnswersIsLeftAtTheLimit)
{
    daemon.answerNotify = false;
    DskDesktopNotificationService service(*bus, time);
    test::Started<void> shown(service.show({QStringLiteral("t"), QStringLiteral("b")}));
    ASSERT_TRUE(test::spinUntil([this] { return !daemon.notified.isEmpty(); }));
    EXPECT_FALSE(shown.done());
    time.advance(DskDesktopNotificationService::kLimit);
    ASSERT_TRUE(shown.waitDone());
    EXPECT_FALSE(shown.error());
}

TEST_F(NotificationServiceTest, WithoutANotificationServiceShowCompletesQuietly)
{
    QDBusConnection(serverSide).unregisterObject(kDaemonPath);
    DskDesktopNotificationService service(*bus, time);
    EXPECT_NO_THROW(test::runTask(service.show({QStringLiteral("t"), QStringLiteral("b")})));
    EXPECT_TRUE(daemon.notified.isEmpty());
}

TEST(DskNotificationServiceTest, WithoutABusShowCompletesQuietly)
{
    test::ManualTime time;
    const QString name = QStringLiteral("orvane-nowhere");
    {
        const QDBusConnection nowhere =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orvane-bus"), name);
        ASSERT_FALSE(nowhere.isConnected());
        DskDesktopNotificationService service(nowhere, time);
        EXPECT_NO_THROW(test::runTask(service.show({QStringLiteral("t"), QStringLiteral("b")})));
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
} // namespace orvane

#include "notify_service_test.moc"
