/*
 * Checks how a conversation row becomes the "now chatting" call sent to the native host. The first
 * two tests cover the pure steps: a row and type code give a watch, and a watch plus the
 * foreground flag gives a call, which is either an account with its type or a clear. The fixture
 * tests then run ChattingAccountSync over a recording host, where two page addresses act as
 * holders. Control goes from hold, release or setForeground to a call, and a call reaches the host
 * only when it differs from the last one.
 */
#include "chatting_host_fake.h"
#include "core/records/conversation_summary.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

ConversationSummary chattingRow(const QString &accid, const std::optional<QString> &teamId,
                                const std::optional<QString> &nimId)
{
    ConversationSummary row;
    row.peer.accid = accid;
    // Even a blank team id marks the row as a team, which the " " case below relies on; without an
    // id the peer keeps its default type.
    if (teamId) {
        row.peer.convType = QStringLiteral("team");
        row.peer.teamId = teamId;
    }
    row.nimConversationId = nimId;
    return row;
}

TEST(ChattingWatchOf, TakesThePeerElseTheTargetOfTheImId)
{
    struct Case
    {
        const char *name;
        ConversationSummary row;
        int typeCode;
        std::optional<ChattingWatch> watch;
    };
    const ChattingWatch ov2{QStringLiteral("ov2"), QStringLiteral("p2p")};
    // The type code, not the row, decides the kind of watch: 1 gives p2p, 2 team, 3 superTeam,
    // while 0 and 4 give none even with a usable peer. The peer or team id comes first, and a
    // blank one or "all" falls through to the last part of the IM id, so "ov1|1|ov5" yields ov5.
    const Case cases[] = {
        {"one to one", chattingRow("ov2", std::nullopt, std::nullopt), 1, ov2},
        {"peer trimmed", chattingRow(" ov2 ", std::nullopt, std::nullopt), 1, ov2},
        {"team", chattingRow("", "t1", std::nullopt), 2, ChattingWatch{"t1", "team"}},
        {"super team", chattingRow("", "t9", std::nullopt), 3, ChattingWatch{"t9", "superTeam"}},
        {"no peer: the IM id's target", chattingRow("", std::nullopt, "ov1|1|ov5"), 1, ChattingWatch{"ov5", "p2p"}},
        {"blank team id: the IM id's target", chattingRow("", " ", "ov1|2|t7"), 2, ChattingWatch{"t7", "team"}},
        {"the peer before the IM id", chattingRow("ov2", std::nullopt, "ov1|1|ov5"), 1, ov2},
        {"a team watches the team id, not the account", chattingRow("ov2", "t1", std::nullopt), 2,
         ChattingWatch{"t1", "team"}},
        {"peer \"all\"", chattingRow("all", std::nullopt, std::nullopt), 1, std::nullopt},
        {"peer \"all\", IM id usable", chattingRow("all", std::nullopt, "ov1|1|ov5"), 1, ChattingWatch{"ov5", "p2p"}},
        {"target \"all\"", chattingRow("", std::nullopt, "ov1|1|all"), 1, std::nullopt},
        {"unparsable IM id", chattingRow("", std::nullopt, "ov5"), 1, std::nullopt},
        {"nothing at all", chattingRow("", std::nullopt, std::nullopt), 1, std::nullopt},
        {"unknown type", chattingRow("ov2", std::nullopt, std::nullopt), 0, std::nullopt},
        {"type 4", chattingRow("ov2", std::nullopt, std::nullopt), 4, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chattingWatchOf(c.row, c.typeCode), c.watch);
    }
}

TEST(ChattingAccountCall, ClearsWhatTheHostCannotTake)
{
    // A default-constructed call is the clear, so background, no watch, "all" and an unsupported
    // type must each compare equal to it.
    const ChattingAccountCall clear;
    EXPECT_EQ(chattingAccountCall(true, ChattingWatch{" ov2 ", "p2p "}), (ChattingAccountCall{"ov2", "p2p"}));
    EXPECT_EQ(chattingAccountCall(false, ChattingWatch{"ov2", "p2p"}), clear);
    EXPECT_EQ(chattingAccountCall(true, std::nullopt), clear);
    EXPECT_EQ(chattingAccountCall(true, ChattingWatch{"all", "team"}), clear);
    EXPECT_EQ(chattingAccountCall(true, ChattingWatch{"r1", "chatroom"}), clear);
    EXPECT_TRUE(clear.clears());
}

class ChattingSync : public ::testing::Test
{
protected:
    std::shared_ptr<RecordingChattingHost> host = std::make_shared<RecordingChattingHost>();
    ChattingAccountSync sync{host};
    // Only the addresses of these two matter: they stand for pages as holder identities, and their
    // values are never read.
    int pageA = 0;
    int pageB = 0;
    const ChattingWatch ov2{QStringLiteral("ov2"), QStringLiteral("p2p")};
    const ChattingWatch t1{QStringLiteral("t1"), QStringLiteral("team")};
};

TEST_F(ChattingSync, SendsOnlyChangesAndNeverClearsFirst)
{
    sync.release(&pageA);
    sync.setForeground(false);
    // Held in the background, the watch is remembered but yields a clear, which equals the
    // starting state and so is not sent.
    sync.hold(&pageA, ov2);
    EXPECT_TRUE(host->calls.isEmpty()) << "nothing is cleared before something was sent";

    sync.setForeground(true);
    // Two holds with the same effect: the padded id trims to the call already sent, so the count
    // stays at one.
    sync.hold(&pageA, ov2);
    sync.hold(&pageA, ChattingWatch{QStringLiteral(" ov2"), QStringLiteral("p2p")});
    ASSERT_EQ(host->calls.size(), 1);
    EXPECT_EQ(host->calls.last(), (ChattingAccountCall{"ov2", "p2p"}));

    // Leaving the front sends a clear but keeps the holder, so coming back can resend ov2 without
    // a new hold: three calls in all.
    sync.setForeground(false);
    sync.setForeground(true);
    ASSERT_EQ(host->calls.size(), 3);
    EXPECT_TRUE(host->calls.at(1).clears());
    EXPECT_EQ(host->calls.at(2), (ChattingAccountCall{"ov2", "p2p"})) << "back in front, the page holds again";
    EXPECT_EQ(sync.holder(), &pageA);
}

TEST_F(ChattingSync, OnlyTheLastHolderReleases)
{
    sync.hold(&pageA, ov2);
    sync.hold(&pageB, t1);
    // Page B has taken over, so this late release by page A must change neither the holder nor the
    // host; otherwise closing an old page would clear the new one.
    sync.release(&pageA);
    EXPECT_EQ(sync.holder(), &pageB);
    EXPECT_EQ(sync.watch(), t1);
    ASSERT_EQ(host->calls.size(), 2);
    EXPECT_EQ(host->calls.last(), (ChattingAccountCall{"t1", "team"}));

    sync.release(&pageB);
    EXPECT_EQ(sync.holder(), nullptr);
    ASSERT_EQ(host->calls.size(), 3);
    EXPECT_TRUE(host->calls.last().clears());
}

TEST_F(ChattingSync, AFailingHostCountsAsTold)
{
    // The fake counts the attempt before it throws and records no call, so the test looks at
    // attempts and lastCall instead of the call list.
    host->fail = true;
    sync.hold(&pageA, ov2);
    EXPECT_EQ(sync.lastCall(), (ChattingAccountCall{"ov2", "p2p"}));
    sync.hold(&pageA, ov2);
    EXPECT_EQ(host->attempts, 1) << "the same call is not sent again after a failure";
}

} // namespace
} // namespace orvane::test
