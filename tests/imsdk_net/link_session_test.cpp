// Links to a service host on loopback: signing in, chatting, and losing the connection.
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"
#include "net_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace orvane::test {

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class NetLinkTest : public NetTest
{
};

TEST_F(NetLinkTest, SignedInLinksChat)
{
    auto alice = signedIn(QStringLiteral("alice"));
    auto bob = signedIn(QStringLiteral("bob"));
    RecordingSink bobSink;
    bob->setPushSink(&bobSink);

    const WireAnswer sent = call(*alice, QStringLiteral("messages.send"),
                                 Json{{"conversationId", "alice|1|bob"}, {"message", toWire(netTextMessage("hi bob"))}});
    ASSERT_TRUE(sent.ok()) << sent.code << " " << sent.desc.toStdString();

    // The answer to alice and the push to bob travel on different connections, so a good answer
    // does not mean that bob has the message yet.
    ASSERT_TRUE(spinUntil([&] { return !bobSink.messages.isEmpty(); }));
    EXPECT_EQ(bobSink.messages.first().text, QStringLiteral("hi bob"));
    // netTextMessage sets just the type and the text, so the sender seen here was filled in on the
    // way to bob.
    EXPECT_EQ(bobSink.messages.first().senderId, QStringLiteral("alice"));
    EXPECT_EQ(host->connectionCount(), 2);
}

TEST_F(NetLinkTest, RequestsBeforeSignInAnswerNotSignedIn)
{
    auto link = newLink();
    // A ping needs no login, which shows that the connection works and that the next refusal is
    // about the missing sign-in.
    EXPECT_EQ(call(*link, QStringLiteral("ping")).code, nimcode::kOk);
    EXPECT_EQ(call(*link, QStringLiteral("conversations.totalUnread")).code, nimcode::kNotLoggedIn);
}

// How the connection ends decides whether the owner hears of it; waiting calls answer 408
// either way.
TEST_F(NetLinkTest, EndedConnectionAnswersWaitingCallsWith408)
{
    struct Case
    {
        const char *name;
        bool serverGoes; // else the owner drops the link
        int lostSignals;
    };
    for (const Case &c : {Case{"service goes away", true, 1}, Case{"owner drops", false, 0}}) {
        SCOPED_TRACE(c.name);
        // The first case destroys the host, so the second needs a new one; in the first round the
        // fixture's own host is still there.
        if (!host)
            startHost();
        auto link = signedIn(QStringLiteral("alice"));
        QSignalSpy lost(link.get(), &ServiceLink::lost);
        // Started, not awaited: the call has to be pending when the connection ends.
        Started<WireAnswer> waiting(link->call(QStringLiteral("ping"), Json::object()));
        if (c.serverGoes)
            host.reset(); // before the request has left this turn of the loop
        else
            link->drop();
        ASSERT_TRUE(waiting.waitDone());
        ASSERT_TRUE(waiting.value());
        EXPECT_EQ(waiting.value()->code, nimcode::kNotConnected);
        if (c.serverGoes) { // a connect that fails is not another loss
            EXPECT_EQ(call(*link, QStringLiteral("ping")).code, nimcode::kNotConnected);
        }
        // Counted after the extra ping, so that a second signal from its failed connect would
        // show: 1 when the service goes away, 0 when the owner drops the link.
        EXPECT_EQ(lost.count(), c.lostSignals);
    }
}

TEST_F(NetLinkTest, NextCallConnectsAgainAfterALoss)
{
    auto link = signedIn(QStringLiteral("alice"));
    QSignalSpy lost(link.get(), &ServiceLink::lost);
    // Read while the host still exists. The link keeps the URL it was made with, so the new host
    // must listen on the same port to be found again.
    const quint16 port = host->port();
    host.reset();
    // The link must have noticed the loss first; otherwise the ping could still go out on the old
    // connection instead of trying a new one.
    ASSERT_TRUE(spinUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(call(*link, QStringLiteral("ping")).code, nimcode::kNotConnected); // refused: nobody listens

    startHost(port);
    // The link reconnects by itself when called, but does not repeat the login, so the call after
    // this one is refused.
    EXPECT_EQ(call(*link, QStringLiteral("ping")).code, nimcode::kOk);
    EXPECT_EQ(call(*link, QStringLiteral("conversations.totalUnread")).code, nimcode::kNotLoggedIn)
        << "a new connection is a new session";
}

TEST_F(NetLinkTest, ConnectThatHangsAnswers408AfterItsLimit)
{
    QTcpServer silent; // accepts and never answers the upgrade
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    WebSocketServiceLink link(QUrl(QStringLiteral("ws://127.0.0.1:%1/im").arg(silent.serverPort())), linkTime);
    Started<WireAnswer> waiting(link.call(QStringLiteral("ping"), Json::object()));
    // A pending connection shows that TCP is through and that what remains is the upgrade, which
    // never gets its answer.
    ASSERT_TRUE(spinUntil([&] { return silent.hasPendingConnections(); }));
    // One millisecond short of the limit the call must still wait, and the last millisecond ends
    // it. The turn of the event loop in between lets an answer that came too early show itself.
    linkTime.advance(WebSocketServiceLink::kConnectLimit - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.done());
    linkTime.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting.waitDone());
    EXPECT_EQ(waiting.value()->code, nimcode::kNotConnected);
}

TEST_F(NetLinkTest, UnansweredCallAnswers408AfterItsLimit)
{
    // A service that says hello and then answers nothing more.
    QWebSocketServer mute(QStringLiteral("mute"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    // Qt makes the accepted socket a child of its server. Declared after the server, this pointer
    // is destroyed before it, so the socket is deleted once.
    std::unique_ptr<QWebSocket> peer;
    QStringList heard;
    QObject::connect(&mute, &QWebSocketServer::newConnection, [&] {
        peer.reset(mute.nextPendingConnection());
        QObject::connect(peer.get(), &QWebSocket::textMessageReceived, [&](const QString &text) {
            const std::optional<WireFrame> frame = parseWireFrame(text.toUtf8());
            // A frame that cannot be parsed is noted as an empty name, so it cannot pass for the
            // ping waited for below.
            heard.append(frame ? frame->name : QString());
            // The answer carries the id of the hello it belongs to. The ping that follows is noted
            // and left without one.
            if (frame && frame->name == QLatin1String("hello"))
                peer->sendTextMessage(QString::fromUtf8(wireAnswerText(frame->id, WireAnswer::success())));
        });
    });
    WebSocketServiceLink link(QUrl(QStringLiteral("ws://127.0.0.1:%1/im").arg(mute.serverPort())), linkTime);
    Started<WireAnswer> waiting(link.call(QStringLiteral("ping"), Json::object()));
    // Once the ping is heard the connection is up, so the limit tested is the one for an answer
    // and not the one for connecting.
    ASSERT_TRUE(spinUntil([&] { return heard.contains(QStringLiteral("ping")); }));
    linkTime.advance(WebSocketServiceLink::kAnswerLimit - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting.done());
    linkTime.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waiting.waitDone());
    EXPECT_EQ(waiting.value()->code, nimcode::kNotConnected);
}

TEST_F(NetLinkTest, AddressThatCannotBeOpenedAnswers408AtOnce)
{
    // The port is that of the running host, so the ftp scheme is the sole obstacle. Link time is
    // not advanced, so the answer cannot come from a limit running out.
    WebSocketServiceLink link(QUrl(QStringLiteral("ftp://127.0.0.1:%1/im").arg(host->port())), linkTime);
    EXPECT_EQ(call(link, QStringLiteral("ping")).code, nimcode::kNotConnected);
}

TEST_F(NetLinkTest, DestroyedLinkAbandonsItsWaitingCalls)
{
    auto link = signedIn(QStringLiteral("alice"));
    Started<WireAnswer> waiting(link->call(QStringLiteral("ping"), Json::object()));
    link.reset();
    // Asks done() and does not wait: destroying the link must finish the call there and then,
    // without another turn of the loop. It ends in an exception, not in a 408 answer.
    ASSERT_TRUE(waiting.done());
    EXPECT_THROW(std::rethrow_exception(waiting.error()), AbandonedError);
}

} // namespace

} // namespace orvane::test
