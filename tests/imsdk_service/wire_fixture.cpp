/*
 * Runs client connections inside the test process against one shared ImServiceSide. A request
 * enters as text through the session's receive, and whatever the session sends comes back through
 * the Output callbacks, which parse it and append it to the peer's frames. Answers and pushes
 * share that list and are told apart by their key, "code" or "event". The helpers build on each
 * other: signedIn needs greeted, which needs connect.
 */
#include "wire_fixture.h"

#include "core/base/json_in.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

namespace orvane::test {

WirePeer::Answer WirePeer::call(const QString &method, const Json &params)
{
    const qint64 id = nextId++;
    // Only frames appended during receive are searched, so the answer must arrive before receive
    // returns. Pushes that arrive with it are passed over because they carry no "code".
    const size_t before = frames.size();
    session->receive(wireRequestText(id, method, params));
    for (size_t i = before; i < frames.size(); ++i) {
        const Json &frame = frames[i];
        if (frame.contains("code") && frame.value("id", qint64(-1)) == id)
            return Answer{frame["code"].get<int>(), frame["data"]};
    }
    return Answer{};
}

std::vector<Json> WirePeer::pushes(const QString &event) const
{
    std::vector<Json> out;
    for (const Json &frame : frames) {
        if (frame.contains("event") && jsonText(frame["event"]) == event)
            out.push_back(frame["data"]);
    }
    return out;
}

std::vector<Json> WirePeer::answers() const
{
    std::vector<Json> out;
    for (const Json &frame : frames) {
        if (frame.contains("code"))
            out.push_back(frame);
    }
    return out;
}

WireTest::WireTest() : service(std::make_shared<ImServiceSide>(appKey(), time, permissiveServiceRules()))
{
    // signedIn relies on this naming: account "ov3" gets the token "tok-3".
    for (int i = 1; i <= 3; ++i)
        service->accounts().add(QStringLiteral("ov%1").arg(i), QStringLiteral("tok-%1").arg(i));
}

WirePeer &WireTest::connect()
{
    auto peer = std::make_unique<WirePeer>();
    // The callbacks keep this pointer. It stays good when peers grows, because the vector moves
    // the unique_ptr and not the WirePeer it owns.
    WirePeer *raw = peer.get();
    WireSession::Output output;
    output.send = [raw](QByteArray text) {
        ++raw->sends;
        const std::optional<Json> frame = parseJsonIn(text);
        EXPECT_TRUE(frame.has_value()) << text.left(200).toStdString();
        EXPECT_FALSE(raw->closed()) << "a frame after close";
        // Text that doesn't parse is kept as a null frame, so frames and sends stay in step after
        // the failed expectation.
        raw->frames.push_back(frame.value_or(Json()));
        // The callback gets a reference into frames, valid only until the next frame is appended.
        if (raw->onFrame)
            raw->onFrame(raw->frames.back());
    };
    output.close = [raw](QString reason) {
        ++raw->closes;
        raw->closeReason = reason;
    };
    peer->session = std::make_unique<WireSession>(service, output);
    peers.push_back(std::move(peer));
    return *raw;
}

WirePeer &WireTest::greeted()
{
    WirePeer &peer = connect();
    EXPECT_EQ(peer.call("hello", Json{{"version", kWireProtocolVersion}}).code, 200);
    return peer;
}

WirePeer &WireTest::signedIn(const QString &account)
{
    WirePeer &peer = greeted();
    // Dropping the first two characters turns "ov2" into "2", which gives "tok-2".
    const QString token = QStringLiteral("tok-") + account.mid(2);
    EXPECT_EQ(peer.call("login", loginParams(account, token)).code, 200);
    return peer;
}

void WireTest::makeTeam()
{
    NimTeam team;
    team.teamId = QStringLiteral("t1");
    team.name = QStringLiteral("周末");
    team.ownerAccountId = QStringLiteral("ov1");
    service->teams().create(team, {"ov2", "ov3"});
}

Json WireTest::loginParams(const QString &account, const QString &token)
{
    NimLoginClient client;
    client.type = NimLoginClientType::Pc;
    return Json{{"appKey", utf8(appKey())}, {"account", utf8(account)}, {"token", utf8(token)},
                {"client", toWire(client)}};
}

Json WireTest::textMessage(const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = text;
    return toWire(message);
}

// The two sides of a chat hold it under different ids, so the order of the arguments matters.
QString p2pOf(const QString &owner, const QString &peer)
{
    return joinNimConversationId(owner, NimConversationType::P2p, peer);
}

QString teamOf(const QString &owner, const QString &teamId)
{
    return joinNimConversationId(owner, NimConversationType::Team, teamId);
}

} // namespace orvane::test
