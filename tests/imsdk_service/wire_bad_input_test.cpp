/*
 * Feeds broken, mistyped, oversized and random frames to service sessions and checks what comes
 * back: an error answer, a close, or a normal answer where the frame turns out to be acceptable. A
 * table pins the outcome of single frames on a signed-in connection, and a second test does the
 * same for a bad greeting. The fuzz fixture builds valid requests, damages them and plays
 * thousands of them into one connection after another. A peer records frames and closes while its
 * session does the work, so the record can still be read after the session has been reset.
 */
#include "wire_fixture.h"

#include "core/base/json_in.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

#include <limits>
#include <random>

namespace orvane::test {
namespace {

using WireBadInput = WireTest;

// The arrays sit inside params and the frame object, so the whole frame is depth + 2 levels deep:
// nested(200) gives 202 and nested(300) gives 302. The brackets balance, so depth is the one thing
// that can be wrong with it.
QByteArray nested(int depth)
{
    return R"({"id":11,"method":"ping","params":{"a":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}}";
}

// In the table below a frame either has a code or closes the connection, but a bad hello does
// both, so neither value can be derived from the other.
struct BadFrame
{
    const char *name;
    QByteArray text;
    int code;    // 0: no answer
    bool closes;
};

// Each case runs on its own connection, signed in as ov1 and dropped at the end of the pass, so a
// close in one case cannot carry over into the next.
TEST_F(WireBadInput, EachBadFrameGetsAnErrorOrACloseAndNothingElseBreaks)
{
    // The padding alone is kWireMaxFrameBytes long, so the JSON around it is what pushes the frame
    // over the limit.
    const QByteArray oversized = R"({"id":12,"method":"ping","params":{"pad":")"
                                 + QByteArray(kWireMaxFrameBytes, 'x') + "\"}}";
    // An answer needs an integer id to refer to. Where the id can be read, a bad method or bad
    // params gets 414 (404 for an unknown method) and the connection stays up; without one the
    // connection closes. Frames that are too deep or too large close it too, although their text
    // holds an id. Null params on ping are accepted and answered with 200.
    const BadFrame cases[] = {
        {"not JSON", R"({"id":1,)", 0, true},
        {"an array", "[1,2]", 0, true},
        {"invalid UTF-8", "{\"id\":2,\"method\":\"p\xff\"}", 0, true},
        {"params not an object", R"({"id":3,"method":"ping","params":[]})", 414, false},
        {"method not a name", R"({"id":4,"method":5})", 414, false},
        {"id not an integer", R"({"id":"4","method":"ping"})", 0, true},
        {"id too large for any integer", R"({"id":123456789012345678901234567890,"method":"ping"})", 0, true},
        {"a push from the client", R"({"event":"messages.received","data":[]})", 0, true},
        {"an answer from the client", R"({"id":5,"code":200})", 414, false},
        {"an unknown method", R"({"id":6,"method":"teams.destroyEverything"})", 404, false},
        {"null params", R"({"id":7,"method":"ping","params":null})", 200, false},
        {"nested too deep", nested(300), 0, true},
        {"nested within the limit", nested(200), 200, false},
        {"over the frame size", oversized, 0, true},
        {"an offset that fits no integer", R"({"id":8,"method":"conversations.page","params":{"offset":1e30,"limit":5}})", 414, false},
        {"an offset past qint64", R"({"id":8,"method":"conversations.page","params":{"offset":18446744073709551615,"limit":5}})", 414, false},
        {"a limit of 0", R"({"id":8,"method":"conversations.page","params":{"offset":0,"limit":0}})", 414, false},
        {"a team type out of range", R"({"id":9,"method":"teams.cloudInfo","params":{"teamId":"t","teamType":7}})", 414, false},
        {"a message type out of range", R"({"id":9,"method":"messages.send","params":{"conversationId":"ov1|1|ov2","message":{"messageType":42}}})", 414, false},
        {"a message of the wrong type", R"({"id":9,"method":"messages.send","params":{"conversationId":"ov1|1|ov2","message":"hi"}})", 414, false},
        {"a bool as a number", R"({"id":9,"method":"settings.setPushMobile","params":{"need":1}})", 414, false},
        {"a missing member", R"({"id":9,"method":"conversations.get","params":{}})", 414, false},
        {"bad base64 audio", R"({"id":9,"method":"messages.voiceToText","params":{"audio":"%%%"}})", 414, false},
        {"no voice at all", R"({"id":9,"method":"messages.voiceToText","params":{}})", 414, false},
    };
    for (const BadFrame &c : cases) {
        SCOPED_TRACE(c.name);
        WirePeer &peer = signedIn("ov1");
        // Frames received while signing in are already in the list, so the checks below look at
        // how much it grows.
        const size_t before = peer.frames.size();
        peer.receive(c.text);
        const auto answers = peer.answers();
        if (c.code) {
            // ASSERT, because back() on the next line would otherwise read an older frame. A
            // failure here ends the whole test, not just this case.
            ASSERT_EQ(peer.frames.size(), before + 1);
            EXPECT_EQ(peer.frames.back()["code"], Json(c.code));
        } else {
            EXPECT_EQ(peer.frames.size(), before);
        }
        EXPECT_EQ(peer.closed(), c.closes);
        // A close has to sign the account out as well. A frame that was merely refused has to
        // leave the connection working, which the ping shows.
        if (c.closes)
            EXPECT_TRUE(peer.session->account().isEmpty()) << "a closed connection is signed out";
        else
            EXPECT_EQ(peer.call("ping").code, 200);
        // Drops the connections that stayed open. Without this they would still be listed under
        // ov1 and the check after the loop would fail.
        peer.session.reset();
    }
    EXPECT_TRUE(service->sessions().clients("ov1").isEmpty());
}

// On a signed-in connection, params of the wrong type get 414 and nothing more. For the hello
// itself the same mistake also ends the connection, after the answer has gone out.
TEST_F(WireBadInput, ABadFrameBeforeHelloAnswersAndCloses)
{
    WirePeer &peer = connect();
    peer.receive(R"({"id":3,"method":"hello","params":[]})");
    ASSERT_EQ(peer.answers().size(), 1u);
    EXPECT_EQ(peer.answers()[0]["code"], Json(414));
    EXPECT_TRUE(peer.closed());
    // closed() cannot tell one close from two; the counter can.
    EXPECT_EQ(peer.closes, 1);
}

// Random and mutated frames: nothing crashes, every frame out is a whole JSON frame, nothing
// goes out after a close, and a fresh connection still works afterwards.
class WireFuzz : public WireTest
{
protected:
    // One well-formed request per listed method, as raw text for mutate() to damage. They are
    // played from ov1's session, so conversation ids are built from ov1's side; a foreign one
    // would be refused with kForbidden.
    std::vector<QByteArray> corpus()
    {
        const Json own = utf8(p2pOf("ov1", "ov2"));
        NimMessage message;
        message.conversationId = p2pOf("ov1", "ov2");
        message.messageServerId = QStringLiteral("10000000001");
        message.text = QStringLiteral("原");
        NimMessageListOption option;
        option.conversationId = p2pOf("ov1", "ov2");
        NimTeamJoinAction action;
        action.teamId = QStringLiteral("t1");
        action.fromAccountId = QStringLiteral("ov3");
        const std::vector<std::pair<const char *, Json>> requests = {
            {"hello", {{"version", 1}}},
            {"ping", Json::object()},
            {"login", loginParams("ov1", "tok-1")},
            {"login.clients", Json::object()},
            {"login.current", Json::object()},
            {"login.kick", {{"clientId", "client-1"}}},
            {"sync", {{"knownTeamIds", {"t1", "t2"}}}},
            {"conversations.page", {{"offset", 0}, {"limit", 10}}},
            {"conversations.get", {{"conversationId", own}}},
            {"conversations.create", {{"conversationId", own}}},
            {"conversations.delete", {{"conversationId", own}, {"clearMessage", true}}},
            {"conversations.stickTop", {{"conversationId", own}, {"stickTop", true}}},
            {"conversations.markRead", {{"conversationId", own}}},
            {"conversations.clearUnread", {{"conversationIds", {own}}}},
            {"conversations.totalUnread", Json::object()},
            {"messages.send", {{"conversationId", own}, {"message", textMessage("模糊")}}},
            {"messages.query", {{"option", toWire(option)}}},
            {"messages.find", {{"refer", toWire(message.refer())}}},
            {"messages.revoke", {{"message", toWire(message)}}},
            {"messages.delete", {{"message", toWire(message)}}},
            {"messages.modify", {{"message", toWire(message)}, {"params", {{"text", "改"}}}}},
            {"messages.clearHistory", {{"option", {{"conversationId", own}, {"deleteRoam", true}}}}},
            {"messages.voiceToText", {{"audio", "aGVsbG8="}}},
            {"collections.add", {{"params", {{"collectionType", 1}, {"collectionData", "x"}}}}},
            {"teams.cloudInfo", {{"teamId", "t1"}, {"teamType", 1}}},
            {"teams.apply", {{"teamId", "t1"}, {"teamType", 1}, {"postscript", "hi"}}},
            {"teams.accept", {{"action", toWire(action)}}},
            {"teams.reject", {{"action", toWire(action)}, {"postscript", "no"}}},
            {"teams.updateSelf", {{"teamId", "t1"}, {"teamType", 1}, {"params", {{"teamNick", "n"}}}}},
            {"teams.transferOwner", {{"teamId", "t1"}, {"teamType", 1}, {"accountId", "ov2"}, {"leave", false}}},
            {"settings.p2pMute", {{"accountId", "ov2"}, {"muted", true}}},
            {"settings.teamMute", {{"teamId", "t1"}, {"teamType", 1}, {"muted", true}}},
            {"settings.pushMobile", Json::object()},
            {"settings.setPushMobile", {{"need", false}}},
            {"files.uploadToken", Json::object()},
            {"files.thumbUrl", {{"url", "https://x/y"}, {"width", 10}, {"height", 10}}},
            {"logout", Json::object()},
        };
        std::vector<QByteArray> out;
        // The ids run from 100 upwards. Those from 100 to 110 contain the digits "10", so the
        // huge-number mutation hits the id there as well as other values.
        qint64 id = 100;
        for (const auto &[method, params] : requests)
            out.push_back(wireRequestText(id++, QString::fromLatin1(method), params));
        return out;
    }

    static Json randomValue(std::mt19937 &random)
    {
        switch (random() % 9) {
        case 0: return nullptr;
        case 1: return bool(random() % 2);
        // random() yields 0 to 2^32 - 1, so this covers the signed 32-bit range: 0 becomes
        // -2147483648 and 4294967295 becomes 2147483647.
        case 2: return qint64(random()) - qint64(1u << 31);
        // The largest unsigned 64-bit value, which no qint64 can hold.
        case 3: return std::numeric_limits<std::uint64_t>::max();
        case 4: return 1e300;
        case 5: return "ov2|1|ov1";
        // Shaped like the ids in the table test with the accounts swapped, so it can get past a
        // check of the form and reach the check of ownership.
        case 6: return Json::array({1, "x"});
        case 7: return Json{{"a", {{"b", 1}}}};
        default: return std::string(random() % 40, 'z');
        }
    }

    // Replaces one value somewhere inside the frame with a value of another kind.
    static void retype(Json &json, std::mt19937 &random, int depth = 0)
    {
        // A scalar or an empty container has nothing to step into and is replaced itself. The
        // empty() test also keeps the modulo below from dividing by zero, and the depth limit
        // bounds the recursion.
        if (!json.is_structured() || json.empty() || depth > 6) {
            json = randomValue(random);
            return;
        }
        auto it = json.begin();
        std::advance(it, random() % json.size());
        // One time in three the chosen child is replaced whole, which may be the id or all of
        // params. Otherwise the walk goes on inside it and replaces something deeper.
        if (random() % 3 == 0)
            *it = randomValue(random);
        else
            retype(*it, random, depth + 1);
    }

    // Takes the text by value, so the corpus entry stays intact for later rounds. The text must
    // not be empty, as its size is used as a divisor.
    QByteArray mutate(QByteArray text, std::mt19937 &random)
    {
        switch (random() % 7) {
        case 0: // flip bytes
            for (int n = 1 + random() % 4; n > 0; --n)
                text[random() % text.size()] = char(random() % 256);
            return text;
        case 1: // truncate
            // The length is 0 to size - 1, so at least the last byte is lost and an empty frame is
            // possible.
            return text.left(random() % text.size());
        case 2: // repeat a key
            // Position 1 is just past the opening brace, so the extra keys come before the frame's
            // own.
            return text.insert(1, random() % 2 ? R"("id":"x",)" : R"("method":"logout","params":7,)");
        case 3: { // a value of the wrong kind
            // If the text does not parse, the empty object stands in and retype() replaces it
            // outright, so the frame becomes a bare random value.
            Json json = parseJsonIn(text).value_or(Json::object());
            retype(json, random);
            return QByteArray::fromStdString(json.dump());
        }
        case 4: { // deep nesting
            // Depths of 1 to 400 fall on both sides of the limit, which the table test places
            // between 200 and 300.
            const int depth = 1 + random() % 400;
            return R"({"id":1,"method":"messages.send","params":{"message":)" + QByteArray(depth, '[')
                   + QByteArray(depth, ']') + "}}";
        }
        case 5: // huge numbers
            // Every "10" in the text is replaced, inside strings too: "limit":10 becomes 26 nines,
            // more than any 64-bit integer holds, or -1e999, which is beyond a double. A text
            // without "10" goes out unchanged.
            return text.replace("10", random() % 2 ? "99999999999999999999999999" : "-1e999");
        default: { // noise
            QByteArray noise(1 + random() % 64, '\0');
            for (char &c : noise)
                c = char(random() % 256);
            return noise;
        }
        }
    }
};

// The seed is fixed and mt19937's sequence is set by the standard, so a failing run can be
// repeated with the same frames.
TEST_F(WireFuzz, RandomAndMutatedFramesNeitherCrashNorStall)
{
    makeTeam();
    const std::vector<QByteArray> valid = corpus();
    std::mt19937 random(20240611);
    WirePeer *peer = &signedIn("ov1");
    int closedConnections = 0;
    for (int i = 0; i < 4000; ++i) {
        // Over the run the test clock moves 4000 × 10 ms = 40 seconds.
        time.advance(std::chrono::milliseconds(10));
        // A close is noticed one round later, before the next frame is sent. The old session is
        // destroyed first and a new connection takes its place, so the rest of the run does not go
        // to a dead one.
        if (peer->closed()) {
            ++closedConnections;
            peer->session.reset();
            peer = &signedIn("ov1");
        }
        const QByteArray &base = valid[random() % valid.size()];
        // About a quarter of the frames go out undamaged, so the service's state keeps changing
        // between the bad ones. A valid logout or login can also change whether the connection is
        // signed in.
        peer->receive(random() % 4 == 0 ? base : mutate(base, random));
    }
    // Shows that the run did reach the closing paths; without a close, the limit of one close per
    // peer below would prove little.
    EXPECT_GT(closedConnections, 0);
    // An answer carries code and a push carries event, so a frame with neither is malformed.
    for (const auto &p : peers) {
        for (const Json &frame : p->frames)
            EXPECT_TRUE(frame.is_object() && (frame.contains("code") || frame.contains("event")));
        EXPECT_LE(p->closes, 1);
    }
    // Uses ov2, which the loop did not sign in by itself, and goes through greeting, ping, login
    // and a request that needs an account, in that order.
    WirePeer &fresh = connect();
    EXPECT_EQ(fresh.call("hello", Json{{"version", kWireProtocolVersion}}).code, 200);
    EXPECT_EQ(fresh.call("ping").code, 200);
    EXPECT_EQ(fresh.call("login", loginParams("ov2", "tok-2")).code, 200);
    EXPECT_EQ(fresh.call("conversations.totalUnread").code, 200);
}

} // namespace
} // namespace orvane::test
