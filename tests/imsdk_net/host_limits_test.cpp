// The service host's limits on connections that never get going: a WebSocket that never
// says hello, a client frame without a mask, a request head that never ends, a body framed
// two ways.
#include "imsdk/nim_codes.h"
#include "imsdk_host/guarded_tcp_server.h"
#include "imsdk_wire/wire_frame.h"
#include "net_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QWebSocket>

namespace orvane::test {

namespace {

using namespace std::chrono_literals;

class NetLimitsTest : public NetTest
{
protected:
    // A bare socket through the upgrade; what the host writes after the 101 is kept.
    std::unique_ptr<QTcpSocket> upgradedSocket()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, host->port());
        socket->write("GET /im HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(host->port())
                      + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const bool upgraded = spinUntil([&] {
            const QByteArray head = socket->peek(4096);
            return head.startsWith("HTTP/1.1 101") && head.contains("\r\n\r\n");
        });
        EXPECT_TRUE(upgraded);
        const QByteArray head = socket->peek(4096);
        socket->read(head.indexOf("\r\n\r\n") + 4);
        return socket;
    }

    const ConnectionLimits limits{};
};

TEST_F(NetLimitsTest, WebSocketThatNeverSaysHelloIsClosedAtTheLimit)
{
    auto greeted = signedIn(QStringLiteral("alice"));
    QWebSocket silent;
    silent.open(QUrl(host->imUrl()));
    ASSERT_TRUE(spinUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }));
    ASSERT_TRUE(spinUntil([&] { return host->connectionCount() == 2; }));

    hostTime.advance(limits.helloLimit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(silent.state(), QAbstractSocket::ConnectedState);
    hostTime.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(silent.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // Its connection no longer counts against its peer.
    EXPECT_TRUE(spinUntil([&] { return host->openConnections() == 1; })) << host->openConnections();
    EXPECT_EQ(call(*greeted, QStringLiteral("conversations.totalUnread")).code, nimcode::kOk);
}

// Every client frame carries a mask; one without it is answered with a close (1002) and
// never handled.
TEST_F(NetLimitsTest, UnmaskedClientFrameIsClosedWithProtocolError)
{
    auto socket = upgradedSocket();
    const QByteArray hello = textFrame(QStringLiteral("hello"), 1, Json{{"version", kWireProtocolVersion}});
    ASSERT_LT(hello.size(), 126);
    socket->write(QByteArray(1, char(0x81)) + char(hello.size()) + hello);
    ASSERT_TRUE(spinUntil([&] { return socket->bytesAvailable() >= 4; }));
    const QByteArray frame = socket->readAll();
    EXPECT_EQ(quint8(frame[0]), 0x88) << frame.toHex().toStdString(); // a close frame, and nothing before it
    EXPECT_EQ((quint8(frame[2]) << 8) | quint8(frame[3]), int(QWebSocketProtocol::CloseCodeProtocolError));
    hostTime.advance(5s); // the closing handshake's grace: this client never answers it
    EXPECT_TRUE(spinUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(spinUntil([&] { return host->connectionCount() == 0; }));
}

TEST_F(NetLimitsTest, MaskedFramesInPiecesAreServed)
{
    auto socket = upgradedSocket();
    const QByteArray hello = textFrame(QStringLiteral("hello"), 1, Json{{"version", kWireProtocolVersion}});
    const QByteArray key = "\x11\x22\x33\x44";
    QByteArray payload = hello + QByteArray(200, ' '); // long enough for the 16-bit length form
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(payload[i] ^ key[i % 4]);
    const QByteArray frame = QByteArray(1, char(0x81)) + char(0x80 | 126) + char(payload.size() >> 8)
                             + char(payload.size() & 0xff) + key + payload;
    // One byte at a time, each on its own turn of the loop.
    for (const char byte : frame) {
        socket->write(QByteArray(1, byte));
        socket->flush();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spinUntil([&] { return socket->bytesAvailable() >= 2; }));
    const QByteArray answer = socket->readAll();
    EXPECT_EQ(quint8(answer[0]), 0x81) << answer.toHex().toStdString();
    EXPECT_TRUE(answer.contains("\"code\":200")) << answer.toStdString();
}

TEST_F(NetLimitsTest, RequestHeadThatNeverEndsIsClosedAtTheLimit)
{
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, host->port());
    slow.write("GET /lbs/webconf.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    ASSERT_TRUE(spinUntil([&] { return host->openConnections() == 1; }));
    hostTime.advance(limits.requestLimit - 1ms);
    EXPECT_EQ(host->openConnections(), 1);
    hostTime.advance(1ms);
    EXPECT_EQ(host->openConnections(), 0);
    EXPECT_TRUE(spinUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(NetLimitsTest, TwoDifferentLengthsAreRefused)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, host->port());
    socket.write("POST /files HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\nContent-Length: 40\r\n\r\n"
                 "{}GET /lbs/webconf.jsp HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(received.startsWith("HTTP/1.1 400")) << received.toStdString();
    EXPECT_EQ(received.count("HTTP/1.1 "), 1) << received.toStdString();
}

} // namespace

} // namespace orvane::test
