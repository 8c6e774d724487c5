/*
 * Follows a session through hello, login, logout or kick, and its end by closing or destruction,
 * and checks which requests are answered in each state. Requests go through WirePeer, and the
 * tests then look at the collected answers and pushes and, where needed, at the service's own list
 * of sessions. Connections in one test share the service, so a request on one can push frames to
 * another before the call returns.
 */
#include "wire_fixture.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

#include <algorithm>

namespace orvane::test {
namespace {

using WireSessionFlow = WireTest;

TEST_F(WireSessionFlow, HelloComesFirstAndAWrongVersionCloses)
{
    WirePeer &early = connect();
    // The refusal is sent as an ordinary answer before the connection closes. The order matters,
    // since the fixture reports any frame that arrives after the close.
    EXPECT_EQ(early.call("ping").code, nimcode::kParameterInvalid);
    EXPECT_TRUE(early.closed());
    // No frame comes back, so call returns its default code of 0.
    EXPECT_EQ(early.call("hello", Json{{"version", kWireProtocolVersion}}).code, 0) << "nothing after close";

    // A closed connection doesn't recover, so each case starts with a new one.
    WirePeer &future = connect();
    EXPECT_EQ(future.call("hello", Json{{"version", kWireProtocolVersion + 1}}).code, nimcode::kParameterInvalid);
    EXPECT_TRUE(future.closed());

    WirePeer &good = connect();
    const auto hello = good.call("hello", Json{{"version", kWireProtocolVersion}});
    EXPECT_EQ(hello.code, 200);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(hello.data, (Json{{"version", kWireProtocolVersion}}));
    EXPECT_FALSE(good.closed());
}

TEST_F(WireSessionFlow, LoginGatesTheMethodsAndLogoutKeepsTheConnection)
{
    WirePeer &peer = greeted();
    EXPECT_EQ(peer.call("ping").code, 200);
    EXPECT_EQ(peer.call("conversations.totalUnread").code, nimcode::kNotLoggedIn);
    // The peer isn't signed in yet, but an unknown method answers kNotFound and not kNotLoggedIn:
    // the name is checked before the login.
    EXPECT_EQ(peer.call("no.such.method").code, nimcode::kNotFound);
    // This is a valid token, but it belongs to ov2, so it doesn't open ov1.
    EXPECT_EQ(peer.call("login", loginParams("ov1", "tok-2")).code, nimcode::kInvalidToken);
    EXPECT_EQ(peer.call("login", loginParams("nobody", "tok-1")).code, nimcode::kAccountNotFound);
    EXPECT_EQ(peer.call("login", Json{{"account", "ov1"}}).code, nimcode::kParameterInvalid);

    const auto login = peer.call("login", loginParams("ov1", "tok-1"));
    ASSERT_EQ(login.code, 200);
    const QString clientId = jsonText(login.data["clientId"]);
    EXPECT_FALSE(clientId.isEmpty());
    EXPECT_EQ(peer.session->account(), QStringLiteral("ov1"));
    EXPECT_EQ(peer.session->clientId(), clientId);
    EXPECT_EQ(jsonText(peer.call("login.current").data["clientId"]), clientId);
    EXPECT_EQ(peer.call("conversations.totalUnread").data, Json(0));

    // Signing in again replaces the session instead of adding one.
    ASSERT_EQ(peer.call("login", loginParams("ov1", "tok-1")).code, 200);
    EXPECT_EQ(service->sessions().clients("ov1").size(), 1);

    EXPECT_EQ(peer.call("logout").code, 200);
    EXPECT_TRUE(service->sessions().clients("ov1").isEmpty());
    EXPECT_TRUE(peer.session->account().isEmpty());
    EXPECT_EQ(peer.call("conversations.totalUnread").code, nimcode::kNotLoggedIn);
    // After a logout the same connection can sign in again, even as another account.
    EXPECT_EQ(peer.call("login", loginParams("ov2", "tok-2")).code, 200);
    EXPECT_FALSE(peer.closed());
}

TEST_F(WireSessionFlow, AnswersEveryRequestOnceInOrder)
{
    WirePeer &peer = signedIn("ov1");
    const size_t before = peer.answers().size();
    // These ids are chosen by hand and can't clash with the 1 and 2 that hello and login took from
    // nextId. Even ids ask for the unread total and odd ones ping, so two kinds of request
    // alternate.
    for (qint64 id : {40, 41, 42, 43})
        peer.receive(wireRequestText(id, id % 2 ? "ping" : "conversations.totalUnread", Json::object()));
    // An unknown method has to be answered as well, which makes five new answers, with ids 40 to
    // 44.
    peer.receive(wireRequestText(44, "nope", Json::object()));
    const auto answers = peer.answers();
    ASSERT_EQ(answers.size(), before + 5);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(answers[before + i]["id"], Json(40 + qint64(i)));
}

TEST_F(WireSessionFlow, TwoSessionsChat)
{
    WirePeer &alice = signedIn("ov1");
    WirePeer &bob = signedIn("ov2");
    const auto sent = alice.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov1", "ov2"))},
                                                       {"message", textMessage("你好")}});
    ASSERT_EQ(sent.code, 200);
    NimMessage stored;
    ASSERT_TRUE(fromWire(sent.data, stored));
    EXPECT_FALSE(stored.messageServerId.isEmpty());
    // The answer shows the conversation from the sender's side; the push to bob below must name it
    // from his side.
    EXPECT_EQ(stored.conversationId, p2pOf("ov1", "ov2"));

    const auto received = bob.pushes("messages.received");
    ASSERT_EQ(received.size(), 1u);
    // The push carries a list even for a single message.
    QList<NimMessage> messages;
    ASSERT_TRUE(fromWire(received[0], messages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("你好"));
    EXPECT_EQ(messages[0].conversationId, p2pOf("ov2", "ov1"));
    EXPECT_FALSE(messages[0].isSelf);
    ASSERT_EQ(bob.pushes("conversations.created").size(), 1u);
    EXPECT_EQ(jsonText(bob.pushes("conversations.created")[0]["conversationId"]), p2pOf("ov2", "ov1"));
    EXPECT_TRUE(alice.pushes("messages.received").empty()) << "the sending client has the answer";
    // The conversation is new to the sender too, and that does reach alice as a push.
    EXPECT_EQ(alice.pushes("conversations.created").size(), 1u);

    ASSERT_EQ(bob.call("conversations.markRead", Json{{"conversationId", utf8(p2pOf("ov2", "ov1"))}}).code, 200);
    const auto changed = bob.pushes("conversations.changed");
    ASSERT_FALSE(changed.empty());
    // Marking as read may push more than one change, so the last one is taken as the final state.
    EXPECT_EQ(changed.back()["totalUnread"], Json(0));
    EXPECT_EQ(bob.pushes("conversations.readTime").size(), 1u);
}

TEST_F(WireSessionFlow, KickSignsTheOtherClientOutButKeepsItsConnection)
{
    WirePeer &desk = signedIn("ov1");
    // The second login for ov1 comes from another connection, so it adds a client. Signing in
    // twice on one connection would replace the first.
    WirePeer &laptop = signedIn("ov1");
    // Kept now because the session is signed out by the kick, and the id is needed afterwards to
    // look it up in the service.
    const QString laptopId = laptop.session->clientId();
    EXPECT_EQ(desk.call("login.clients").data.size(), 2u);
    // A client can't kick itself; logout is the request for that.
    EXPECT_EQ(desk.call("login.kick", Json{{"clientId", utf8(desk.session->clientId())}}).code,
              nimcode::kParameterInvalid);

    ASSERT_EQ(desk.call("login.kick", Json{{"clientId", utf8(laptopId)}}).code, 200);
    const auto kicked = laptop.pushes("login.kicked");
    ASSERT_EQ(kicked.size(), 1u);
    NimKickedOfflineDetail detail;
    ASSERT_TRUE(fromWire(kicked[0], detail));
    EXPECT_EQ(detail.reason, NimKickedOfflineReason::Client);
    EXPECT_EQ(detail.clientType, NimLoginClientType::Pc);
    EXPECT_EQ(service->sessions().find(laptopId), nullptr);
    EXPECT_TRUE(laptop.session->account().isEmpty());
    EXPECT_EQ(laptop.call("login.clients").code, nimcode::kNotLoggedIn);
    // A kicked connection is back in the state after hello: ping works, methods that need a login
    // don't, and it isn't closed.
    EXPECT_EQ(laptop.call("ping").code, 200);
    EXPECT_FALSE(laptop.closed());
}

TEST_F(WireSessionFlow, DestroyingTheSessionEndsItOnTheService)
{
    WirePeer &peer = signedIn("ov1");
    // Fetched while the session is alive, so that its removal can be checked afterwards.
    const QString token = jsonText(peer.call("files.uploadToken").data["token"]);
    ASSERT_EQ(service->sessions().clients("ov1").size(), 1);
    // Destroys only the session. The peer stays in peers with its frames, but call and receive
    // must not be used on it again because they go through the session pointer.
    peer.session.reset();
    EXPECT_TRUE(service->sessions().clients("ov1").isEmpty());
    EXPECT_FALSE(service->sessions().accountOfUploadToken(token).has_value());
    // Nothing is pushed to the gone connection.
    WirePeer &bob = signedIn("ov2");
    // Sending to ov1 makes the service deliver to an account whose only connection is gone. The
    // send must still succeed for bob.
    EXPECT_EQ(bob.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov2", "ov1"))},
                                             {"message", textMessage("hi")}})
                  .code,
              200);
}

TEST_F(WireSessionFlow, UploadTokensAreUnguessableAndDieWithTheSession)
{
    WirePeer &peer = signedIn("ov1");
    const auto first = peer.call("files.uploadToken");
    const auto second = peer.call("files.uploadToken");
    ASSERT_EQ(first.code, 200);
    const QString token = jsonText(first.data["token"]);
    EXPECT_EQ(token.size(), 64);
    // fromHex skips characters that aren't hex digits, so getting 32 bytes from 64 characters
    // proves that each of them is one.
    EXPECT_EQ(QByteArray::fromHex(token.toLatin1()).size(), 32);
    EXPECT_NE(token, jsonText(second.data["token"]));
    EXPECT_EQ(jsonText(first.data["url"]), QString::fromLatin1(kWireUploadPath));
    EXPECT_EQ(service->sessions().accountOfUploadToken(token), QStringLiteral("ov1"));
    // The lookup is exact: the same hex digits in upper case are not the same token.
    EXPECT_FALSE(service->sessions().accountOfUploadToken(token.toUpper()).has_value());
    EXPECT_FALSE(service->sessions().accountOfUploadToken(QString()).has_value());
    ASSERT_EQ(peer.call("logout").code, 200);
    EXPECT_FALSE(service->sessions().accountOfUploadToken(token).has_value());
}

TEST_F(WireSessionFlow, SyncHandsOverConversationsMessagesAndTeams)
{
    makeTeam();
    NimTeam gone;
    gone.teamId = QStringLiteral("t2");
    gone.ownerAccountId = QStringLiteral("ov3");
    service->teams().create(gone, {"ov2"});
    // ov2 was a member of t2 and left, so the team still exists but is no longer one of his.
    service->teams().leave("t2", "ov2");
    WirePeer &alice = signedIn("ov1");
    ASSERT_EQ(alice.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov1", "ov2"))},
                                               {"message", textMessage("one")}})
                  .code,
              200);
    // Bob signs in after the message was sent, so he had no session to receive it as a push.
    WirePeer &bob = signedIn("ov2");
    // Each known id takes a different path: t1 comes back as joined, t2 as another team, and
    // t-unknown, which was never created, in neither list. This is why both lists are expected to
    // hold one team.
    const auto sync = bob.call("sync", Json{{"knownTeamIds", Json::array({"t1", "t2", "t-unknown"})}});
    ASSERT_EQ(sync.code, 200);
    QList<NimConversation> conversations;
    QList<NimMessage> messages;
    QList<NimTeam> joined;
    QList<NimTeam> others;
    ASSERT_TRUE(fromWire(sync.data["conversations"], conversations));
    ASSERT_TRUE(fromWire(sync.data["messages"], messages));
    ASSERT_TRUE(fromWire(sync.data["joinedTeams"], joined));
    ASSERT_TRUE(fromWire(sync.data["otherTeams"], others));
    QStringList ids;
    for (const NimConversation &c : conversations)
        ids.append(c.conversationId);
    EXPECT_TRUE(ids.contains(p2pOf("ov2", "ov1")));
    EXPECT_TRUE(ids.contains(teamOf("ov2", "t1")));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const NimMessage &m) { return m.text == QStringLiteral("one"); }));
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined[0].teamId, QStringLiteral("t1"));
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].teamId, QStringLiteral("t2"));
}

// An account with a long list: the answer still fits one frame (a larger one would reach the
// client as an error on every start, and it would never sync), with the newest conversations
// and their latest messages.
TEST_F(WireSessionFlow, SyncOfALongListFitsOneFrameWithTheNewestFirst)
{
    // The loop sends one message per millisecond of manual time, about 1,000 a second, which this
    // setting lets through.
    service->limits().setConnectionRequestsPerSecond(10'000); // the history is made in a burst
    WirePeer &alice = signedIn("ov1");
    constexpr int kPeers = 1'500;
    // 21 characters repeated four times make 84, or 252 bytes in UTF-8. Over 1,500 conversations
    // the texts alone come to 378,000 bytes, before any other field.
    const QString text = QStringLiteral("今天的会议改到下午三点，记得带上季度报表。").repeated(4);
    for (int i = 0; i < kPeers; ++i) {
        // Padding to four digits gives peer0000 up to peer1499, the name expected at the front of
        // the list below.
        const QString peer = QStringLiteral("peer%1").arg(i, 4, 10, QLatin1Char('0'));
        service->accounts().add(peer, QStringLiteral("tok-%1").arg(peer), QStringLiteral("联系人%1").arg(i));
        // Gives each message its own time, so which conversation is newest is never a tie.
        time.advance(std::chrono::milliseconds(1));
        ASSERT_EQ(alice.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov1", peer))},
                                                   {"message", textMessage(text + QString::number(i))}})
                      .code,
                  200);
    }
    const auto sync = alice.call("sync");
    ASSERT_EQ(sync.code, 200);
    // The sync answer is the last frame alice received. Writing it out again gives its size in
    // bytes, not characters.
    EXPECT_LE(qsizetype(alice.frames.back().dump().size()), kWireMaxFrameBytes);
    QList<NimConversation> conversations;
    QList<NimMessage> messages;
    ASSERT_TRUE(fromWire(sync.data["conversations"], conversations));
    ASSERT_TRUE(fromWire(sync.data["messages"], messages));
    ASSERT_FALSE(conversations.isEmpty());
    EXPECT_EQ(conversations.front().conversationId, p2pOf("ov1", QStringLiteral("peer1499")));
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const NimMessage &m) {
        return m.text == text + QString::number(kPeers - 1);
    }));
}

// A client may send its next request from inside Output.send (an in-process link does): the
// session queues it instead of nesting, so answers stay in order and the stack stays flat.
TEST_F(WireSessionFlow, ARequestSentFromInsideSendIsQueuedNotNested)
{
    WirePeer &alice = signedIn("ov1");
    WirePeer &bob = signedIn("ov2");
    // depth counts the onFrame calls now running for bob. A send nested inside another would raise
    // deepest to 2.
    int depth = 0;
    int deepest = 0;
    int chained = 0;
    // The id 999 stays below the chain's 1000, so the answer to this reply doesn't set off another
    // ping.
    const auto replyTo = [&](const Json &frame) {
        if (frame.contains("event") && jsonText(frame["event"]) == QStringLiteral("messages.received"))
            bob.receive(wireRequestText(999, "messages.send",
                                        Json{{"conversationId", utf8(p2pOf("ov2", "ov1"))},
                                             {"message", WireTest::textMessage("回")}}));
    };
    bob.onFrame = [&](const Json &frame) {
        deepest = std::max(deepest, ++depth);
        // The check for "code" comes first because pushes have no such key, and "id" is read only
        // once the frame is known to be an answer.
        if (frame.contains("code") && frame["code"] == Json(200) && frame["id"].get<qint64>() >= 1000) {
            ++chained;
            // The answer to 1000 sends 1001, that one sends 1002, and so on. The first answer
            // other than 200 ends the chain.
            bob.receive(wireRequestText(1000 + chained, "ping", Json::object()));
        }
        // frame still refers into bob's frames after the receive above. That holds because the
        // request was queued, so no new frame was appended meanwhile.
        replyTo(frame);
        --depth;
    };
    // Moves hello and login out of the one-second window, so the chain can use the full cap and
    // chained can be compared with it exactly.
    time.advance(std::chrono::seconds(2));
    // The whole chain runs before this receive returns, so the results can be checked right after
    // it.
    bob.receive(wireRequestText(1000, "ping", Json::object()));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(chained, kWireRequestsPerSecond) << "the chain runs until the per-second cap answers 416";
    const auto answers = bob.answers();
    // Strictly rising ids rule out both a swapped and a repeated answer.
    for (size_t i = 1; i < answers.size(); ++i)
        EXPECT_LT(answers[i - 1]["id"].get<qint64>(), answers[i]["id"].get<qint64>());
    EXPECT_EQ(answers.back()["code"], Json(nimcode::kTooFrequent));

    // Bob answers a push while Alice's request is still being handled.
    time.advance(std::chrono::seconds(2));
    ASSERT_EQ(alice.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov1", "ov2"))},
                                               {"message", WireTest::textMessage("问")}})
                  .code,
              200);
    EXPECT_EQ(deepest, 1);
    const auto reply = alice.pushes("messages.received");
    // The reply has reached alice by the time her own call returns.
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(jsonText(reply[0][0]["text"]), QStringLiteral("回"));
    int answered = 0;
    for (const Json &answer : bob.answers())
        answered += answer["id"] == Json(999) ? 1 : 0;
    EXPECT_EQ(answered, 1);
}

} // namespace
} // namespace orvane::test
