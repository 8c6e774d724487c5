/*
 * Runs an IM service on loopback and gives tests two ways in: real links, and a WebSocket client
 * written by hand that leaves its input unread. The service is created once per fixture and shared
 * with the host, so replacing the host ends connections but keeps accounts and messages. Service,
 * host and links each have their own manual clock, so a test can run out one side's limit without
 * moving the others.
 */
#include "net_fixture.h"

#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_wire/wire_frame.h"
#include "run_task.h"

#include <QHostAddress>

namespace orvane::test {

namespace {
const QString kNetAppKey = QStringLiteral("app-key-net");
} // namespace

NetTest::NetTest() : service(std::make_shared<ImServiceSide>(kNetAppKey, serviceTime, permissiveServiceRules()))
{
    // Tokens follow the pattern "tok-" plus account, which loginParams relies on.
    service->accounts().add(QStringLiteral("alice"), QStringLiteral("tok-alice"));
    service->accounts().add(QStringLiteral("bob"), QStringLiteral("tok-bob"));
    startHost();
}

void NetTest::startHost(quint16 port, qint64 maxFileBytes)
{
    // The old host goes before the new one listens, so a test can ask for the same port again.
    // Port 0 lets the system choose one.
    host.reset();
    host = std::make_unique<ImServiceHost>(service, hostTime);
    host->setMaxFileBytes(maxFileBytes);
    if (!host->listen(QHostAddress(QHostAddress::LocalHost), port))
        throw std::runtime_error("the service host cannot listen");
}

NetTest::~NetTest() = default;

std::unique_ptr<WebSocketServiceLink> NetTest::newLink()
{
    return std::make_unique<WebSocketServiceLink>(QUrl(host->imUrl()), linkTime);
}

WireAnswer NetTest::call(WebSocketServiceLink &link, const QString &method, Json params)
{
    return runTask(link.call(method, std::move(params)));
}

Json NetTest::loginParams(const QString &account)
{
    return Json{{"appKey", utf8(kNetAppKey)}, {"account", utf8(account)}, {"token", utf8(QStringLiteral("tok-") + account)}};
}

std::unique_ptr<WebSocketServiceLink> NetTest::signedIn(const QString &account)
{
    auto link = newLink();
    const WireAnswer login = call(*link, QStringLiteral("login"), loginParams(account));
    // A failed login is recorded, but the link is still returned, so the test goes on with a link
    // that is not signed in.
    EXPECT_TRUE(login.ok()) << login.code << " " << login.desc.toStdString();
    return link;
}

StalledWebSocketClient::StalledWebSocketClient(quint16 port)
{
    // Qt reads no further than this, and the kernel's buffers fill up behind it.
    socket_.setReadBufferSize(4096);
    socket_.connectToHost(QHostAddress::LocalHost, port);
    // The connection is not up yet; Qt keeps the request and sends it once it is.
    socket_.write("GET /im HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                  + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

bool StalledWebSocketClient::upgraded()
{
    // Peeking leaves the bytes in place, so this can be asked repeatedly while the answer arrives
    // in pieces.
    const QByteArray head = socket_.peek(4096);
    return head.startsWith("HTTP/1.1 101") && head.contains("\r\n\r\n");
}

void StalledWebSocketClient::sendText(const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x81)); // a whole text frame
    // Lengths up to 125 fit in the second byte, beside the mask bit 0x80. Longer ones put 126
    // there and add two bytes, high one first: 300 gives 0xFE 0x01 0x2C. Payloads must stay below
    // 65536 bytes.
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char((payload.size() >> 8) & 0xff));
        frame.append(char(payload.size() & 0xff));
    }
    frame.append(4, '\0'); // a zero mask leaves the payload as it is
    frame.append(payload);
    socket_.write(frame);
}

QByteArray textFrame(const QString &method, qint64 id, const Json &params)
{
    return wireRequestText(id, method, params);
}

NimMessage netTextMessage(const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = text;
    return message;
}

} // namespace orvane::test
