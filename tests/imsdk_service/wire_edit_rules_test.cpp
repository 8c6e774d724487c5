#include "wire_fixture.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_wire/wire_codec.h"

namespace orvane::test {
namespace {

// Edits and recalls that a client offers only within its windows are refused by the
// service past them, so a client that skips its own gate gains nothing.
class WireEditRules : public WireTest
{
protected:
    NimMessage sendText(WirePeer &peer, const QString &conversationId, const char *text)
    {
        const auto sent = peer.call("messages.send",
                                    Json{{"conversationId", utf8(conversationId)}, {"message", textMessage(text)}});
        EXPECT_EQ(sent.code, 200);
        NimMessage stored;
        EXPECT_TRUE(fromWire(sent.data, stored));
        return stored;
    }
    static int modify(WirePeer &peer, NimMessage message, const QString &viewer, const char *text)
    {
        message.conversationId = teamOf(viewer, message.receiverId);
        return peer.call("messages.modify", Json{{"message", toWire(message)}, {"params", {{"text", text}}}}).code;
    }
};

TEST_F(WireEditRules, TheOwnersEditEndsAfterAWeek)
{
    makeTeam();
    WirePeer &member = signedIn(QStringLiteral("ov2"));
    WirePeer &owner = signedIn(QStringLiteral("ov1"));
    const NimMessage early = sendText(member, teamOf(QStringLiteral("ov2"), QStringLiteral("t1")), "一周前");
    // To the millisecond a week after it was stored (stored times never repeat, so they may
    // run a little ahead of the clock).
    time.advance(std::chrono::milliseconds(early.createTime + ServiceMessages::kModifyWindowMs - service->nowMs()));
    const NimMessage late = sendText(member, teamOf(QStringLiteral("ov2"), QStringLiteral("t1")), "刚才");
    // Exactly a week old still passes; one millisecond more does not.
    EXPECT_EQ(modify(owner, early, QStringLiteral("ov1"), "改一"), 200);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(modify(owner, early, QStringLiteral("ov1"), "改二"), nimcode::kForbidden);
    EXPECT_EQ(modify(owner, late, QStringLiteral("ov1"), "改三"), 200);

    // A recalled message cannot be edited back into view, nor recalled twice.
    NimMessage recalled = late;
    recalled.conversationId = teamOf(QStringLiteral("ov1"), QStringLiteral("t1"));
    EXPECT_EQ(owner.call("messages.revoke", Json{{"message", toWire(recalled)}}).code, 200);
    EXPECT_EQ(modify(owner, late, QStringLiteral("ov1"), "复活"), nimcode::kNotFound);
    EXPECT_EQ(owner.call("messages.revoke", Json{{"message", toWire(recalled)}}).code, nimcode::kNotFound);
}

} // namespace
} // namespace orvane::test
