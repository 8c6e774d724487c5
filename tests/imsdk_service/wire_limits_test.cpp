/*
 * Checks two kinds of limit: one on an operation, counted per account, and one on requests,
 * counted per connection. Time moves only when a test calls advance, so a limit can be filled at
 * one instant and its expiry tested to the millisecond.
 */
#include "wire_fixture.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_limits.h"

namespace orvane::test {
namespace {

using WireLimits = WireTest;

TEST_F(WireLimits, ServiceOperationLimitsAnswer416PerAccount)
{
    service->limits().setLimit(NimOp::SendMessage, 2, 1000);
    service->limits().setLimit(NimOp::UpdateSelfTeamMemberInfo, 1, 1000);
    WirePeer &alice = signedIn("ov1");
    WirePeer &bob = signedIn("ov2");
    const Json send{{"conversationId", utf8(p2pOf("ov1", "ov2"))}, {"message", textMessage("x")}};
    EXPECT_EQ(alice.call("messages.send", send).code, 200);
    EXPECT_EQ(alice.call("messages.send", send).code, 200);
    EXPECT_EQ(alice.call("messages.send", send).code, nimcode::kTooFrequent);
    EXPECT_EQ(alice.call("ping").code, 200) << "other operations are not limited";
    EXPECT_EQ(bob.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov2", "ov1"))},
                                             {"message", textMessage("y")}})
                  .code,
              200);
    // No team "none" exists, yet the failed first attempt uses up the single one allowed. The
    // second is refused for its frequency, before the missing team matters.
    const Json update{{"teamId", "none"}, {"teamType", 1}, {"params", Json::object()}};
    EXPECT_EQ(alice.call("teams.updateSelf", update).code, nimcode::kNotFound);
    EXPECT_EQ(alice.call("teams.updateSelf", update).code, nimcode::kTooFrequent);
    // The sends above all happened at one instant, so 1001 ms puts them outside the 1000 ms
    // window.
    time.advance(std::chrono::milliseconds(1001));
    EXPECT_EQ(alice.call("messages.send", send).code, 200);
}

TEST_F(WireLimits, SignInAttemptsCountAgainstTheirAccount)
{
    service->limits().setLimit(NimOp::Login, 2, 60'000);
    WirePeer &peer = greeted();
    EXPECT_EQ(peer.call("login", loginParams("ov1", "wrong")).code, nimcode::kInvalidToken);
    EXPECT_EQ(peer.call("login", loginParams("ov1", "wrong")).code, nimcode::kInvalidToken);
    // The right token is refused too, since two wrong ones have used up the account's attempts.
    // ov2 then signs in on the same connection, which shows that the count belongs to the account.
    EXPECT_EQ(peer.call("login", loginParams("ov1", "tok-1")).code, nimcode::kTooFrequent);
    EXPECT_EQ(peer.call("login", loginParams("ov2", "tok-2")).code, 200);
}

TEST_F(WireLimits, EachConnectionSendsAtMost200RequestsASecond)
{
    WirePeer &busy = signedIn("ov1");
    WirePeer &calm = signedIn("ov2");
    // Leaves the hello and login requests behind, so the loop has the whole allowance to itself.
    time.advance(std::chrono::seconds(1));
    for (int i = 0; i < kWireRequestsPerSecond; ++i)
        ASSERT_EQ(busy.call("ping").code, 200) << i;
    EXPECT_EQ(busy.call("ping").code, nimcode::kTooFrequent);
    EXPECT_EQ(busy.call("conversations.totalUnread").code, nimcode::kTooFrequent);
    EXPECT_EQ(calm.call("ping").code, 200);
    // The burst took no time on the clock: at 999 ms after it the connection is still refused, at
    // 1000 ms it is served.
    time.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(busy.call("ping").code, nimcode::kTooFrequent);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(busy.call("ping").code, 200);
    EXPECT_FALSE(busy.closed());
}

} // namespace
} // namespace orvane::test
