// The service host's guards at the socket level: bad frames and clients that stop reading
// end their own connection and nobody else's.
#include "imsdk/nim_codes.h"
#include "imsdk_host/host_connection.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "net_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QWebSocket>

namespace orvane::test {

namespace {

class NetHostTest : public NetTest
{
};

TEST_F(NetHostTest, BadFrameClosesOnlyItsConnection)
{
    struct Case
    {
        const char *name;
        std::function<void(QWebSocket &)> send;
        QWebSocketProtocol::CloseCode code;
    };
    const QList<Case> cases = {
        {"text over the frame cap",
         [](QWebSocket &s) { s.sendTextMessage(QString(kWireMaxFrameBytes + 1, QLatin1Char('x'))); },
         QWebSocketProtocol::CloseCodeTooMuchData},
        {"binary frame", [](QWebSocket &s) { s.sendBinaryMessage("{}"); },
         QWebSocketProtocol::CloseCodeDatatypeNotSupported},
        {"not JSON", [](QWebSocket &s) { s.sendTextMessage(QStringLiteral("hello?")); },
         QWebSocketProtocol::CloseCodePolicyViolated},
    };
    auto bystander = signedIn(QStringLiteral("alice"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWebSocket client;
        client.open(QUrl(host->imUrl()));
        ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
        c.send(client);
        ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(client.closeCode(), c.code);
        ASSERT_TRUE(spinUntil([&] { return host->connectionCount() == 1; }));
        EXPECT_EQ(call(*bystander, QStringLiteral("conversations.totalUnread")).code, nimcode::kOk);
    }
}

// The stalled client gets as much as the reading one, which takes it all in steps; only the
// stalled one is cut off, once what waits for it passes the cap.
TEST_F(NetHostTest, ClientThatStopsReadingIsCutOffAtTheOutputCap)
{
    auto reader = signedIn(QStringLiteral("alice"));
    RecordingSink readerSink;
    reader->setPushSink(&readerSink);
    StalledWebSocketClient stalled(host->port());
    ASSERT_TRUE(spinUntil([&] { return stalled.upgraded(); }));
    stalled.sendText(textFrame(QStringLiteral("hello"), 1, Json{{"version", kWireProtocolVersion}}));
    stalled.sendText(textFrame(QStringLiteral("login"), 2, loginParams(QStringLiteral("bob"))));
    ASSERT_TRUE(spinUntil([&] { return !service->sessions().clients(QStringLiteral("bob")).isEmpty(); }));

    const NimMessage bulky = netTextMessage(QString(256 * 1024, QLatin1Char('m')));
    const int maxSteps = int(12 * kWireMaxPendingOutput / (256 * 1024)); // far past any kernel buffers
    int steps = 0;
    for (; steps < maxSteps && host->connectionCount() == 2; ++steps) {
        for (ServiceConnection *to : service->sessions().connections(QStringLiteral("bob")))
            to->deliverMessages({bulky});
        for (ServiceConnection *to : service->sessions().connections(QStringLiteral("alice")))
            to->deliverMessages({bulky});
        ASSERT_TRUE(spinUntil([&] { return readerSink.messages.size() == steps + 1; }));
    }
    EXPECT_EQ(host->connectionCount(), 1);
    EXPECT_GT(qint64(steps) * 256 * 1024, kWireMaxPendingOutput) << "cut off before the cap";
    EXPECT_TRUE(service->sessions().clients(QStringLiteral("bob")).isEmpty());
    EXPECT_EQ(call(*reader, QStringLiteral("conversations.totalUnread")).code, nimcode::kOk);
}

// The close frame of a client that stopped reading waits behind its output: the connection
// goes once the closing handshake has had its grace.
TEST_F(NetHostTest, StalledClosingHandshakeIsDroppedAfterItsGrace)
{
    StalledWebSocketClient stalled(host->port());
    ASSERT_TRUE(spinUntil([&] { return stalled.upgraded(); }));
    stalled.sendText(textFrame(QStringLiteral("hello"), 1, Json{{"version", kWireProtocolVersion}}));
    stalled.sendText(textFrame(QStringLiteral("login"), 2, loginParams(QStringLiteral("bob"))));
    ASSERT_TRUE(spinUntil([&] { return !service->sessions().clients(QStringLiteral("bob")).isEmpty(); }));
    // More than the kernel takes while the client does not read, less than the output cap.
    const NimMessage bulky = netTextMessage(QString(256 * 1024, QLatin1Char('m')));
    for (int i = 0; i < 30; ++i) {
        for (ServiceConnection *to : service->sessions().connections(QStringLiteral("bob")))
            to->deliverMessages({bulky});
    }

    stalled.sendText("not a frame");
    ASSERT_TRUE(spinUntil([&] { return service->sessions().clients(QStringLiteral("bob")).isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(host->connectionCount(), 1);
    hostTime.advance(std::chrono::seconds(5));
    EXPECT_TRUE(spinUntil([&] { return host->connectionCount() == 0; }));
}

} // namespace

} // namespace orvane::test
