/*
 * Checks the scan of locally stored messages, which walks conversations page by page and collects
 * the texts that match a query. A walk ends at the message limit, at the first message older than
 * the window, or when a page stays silent too long. A stale ticket instead makes the whole scan
 * fail. The clock is moved by hand, so the limits in time are tested to the millisecond.
 */
#include "run_task.h"
#include "search/local_message_scan.h"
#include "search_fixture.h"

#include "imsdk_client/nim_script.h"

namespace orvane::test {
namespace {

using LocalScan = SearchTest;

QStringList hitTexts(const QList<MessageSearchHit> &hits)
{
    QStringList texts;
    for (const MessageSearchHit &hit : hits)
        texts.append(hit.text);
    return texts;
}

TEST_F(LocalScan, ReadsAtMostThreeHundredMessagesInPagesOfAHundredAndKeepsTheNewestHundredHits)
{
    sendToOv1("ov2", 350);
    // Reads are counted as a difference, so any made before the scan do not matter.
    const int readsBefore = sdk.script().calls(NimOp::GetMessageList);

    const LocalMessageScan scan = runTask(scanLocalMessages(*port, "M", "ov1", context()));

    EXPECT_EQ(sdk.script().calls(NimOp::GetMessageList) - readsBefore, 3) << "pages of 100, 100 and 100";
    EXPECT_EQ(scan.conversationsScanned, 1);
    EXPECT_EQ(scan.messagesScanned, 300);
    // All 300 messages read, m349 down to m50, contain the letter, but only the newest hundred
    // hits are kept. That leaves m250 as the last one.
    ASSERT_EQ(scan.hits.size(), 100);
    EXPECT_EQ(scan.hits.front().text, "m349");
    EXPECT_EQ(scan.hits.back().text, "m250");
    const MessageSearchHit &hit = scan.hits.front();
    EXPECT_FALSE(hit.fromCloud);
    EXPECT_EQ(hit.conversationType, 1);
    EXPECT_EQ(hit.peerAccid, "ov2");
    ASSERT_TRUE(hit.conversation.has_value());
    EXPECT_EQ(hit.conversation->nimConversationId, "ov1|1|ov2");
    EXPECT_TRUE(hit.messageId.has_value() && !hit.messageId->isEmpty());
}

TEST_F(LocalScan, AMessageAtTheWindowEdgeIsInsideAndOneOlderEndsTheWalk)
{
    sendToOv1("ov3", 5, "old"); // old4 is sent 4 ms after old0; the clock then stands 1 ms later
    // The clock now stands exactly 90 days after old4 and 90 days and 1 ms after old3.
    time.advance(std::chrono::hours(24 * 90) - std::chrono::milliseconds(1));
    const LocalMessageScan edge = runTask(scanLocalMessages(*port, "OLD", "ov1", context()));
    EXPECT_EQ(hitTexts(edge.hits), QStringList({"old4"})) << "exactly 90 days old is inside";
    // The message that ends the walk is counted as scanned although it cannot be a hit.
    EXPECT_EQ(edge.messagesScanned, 2) << "old3 ended the walk";

    time.advance(std::chrono::milliseconds(1));
    const LocalMessageScan stale = runTask(scanLocalMessages(*port, "OLD", "ov1", context()));
    EXPECT_TRUE(stale.hits.isEmpty());
    // One millisecond later old4 is outside too. It ends the walk at once, yet its conversation
    // still counts as scanned.
    EXPECT_EQ(stale.conversationsScanned, 1);
    EXPECT_EQ(stale.messagesScanned, 1);
}

TEST_F(LocalScan, ABlankQueryFindsNothingButStillWalks)
{
    sendToOv1("ov2", 4);
    const LocalMessageScan scan = runTask(scanLocalMessages(*port, "", "ov1", context()));
    EXPECT_TRUE(scan.hits.isEmpty());
    EXPECT_EQ(scan.messagesScanned, 4);
}

// The newest conversation's page never answers: after 3 s its walk ends, the next conversation
// is still searched and the scan answers.
TEST_F(LocalScan, ASilentPageEndsItsConversationAfterThreeSeconds)
{
    // ov3 is written last, which makes it the newest conversation, so the one scripted silence
    // falls on its page and ov2 is read normally.
    sendToOv1("ov2", 3, "hit");
    sendToOv1("ov3", 3, "hit-silent");
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::noAnswer());

    Started<LocalMessageScan> scan(scanLocalMessages(*port, "hit", "ov1", context()));
    // The clock may move only once the read is under way. Otherwise the time would pass before the
    // three-second wait had begun.
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::GetMessageList) >= 1; }));
    time.advance(std::chrono::milliseconds(2999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(scan.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(scan.waitDone());
    ASSERT_FALSE(scan.error());
    // The silent conversation is counted as well, but its texts are missing from the hits although
    // they would match.
    EXPECT_EQ(scan.value()->conversationsScanned, 2);
    EXPECT_EQ(hitTexts(scan.value()->hits), QStringList({"hit2", "hit1", "hit0"}));
}

TEST_F(LocalScan, AnOvertakenScanStopsAtItsNextPageRead)
{
    sendToOv1("ov2", 150);
    sendToOv1("ov3", 5);
    SearchGeneration generation;
    // Holding back the first page leaves time to overtake the scan while that read is pending.
    sdk.script().add(NimOp::GetMessageList, NimScriptedAnswer::delayed(std::chrono::milliseconds(100)));
    const int readsBefore = sdk.script().calls(NimOp::GetMessageList);

    Started<LocalMessageScan> scan(scanLocalMessages(*port, "m", "ov1", context(generation.next())));
    ASSERT_TRUE(spinUntil([&] { return sdk.script().calls(NimOp::GetMessageList) > readsBefore; }));
    // The ticket goes stale during the read. The page is then allowed to land, and the scan must
    // notice before it goes on to the 150 messages of ov2.
    generation.next();
    time.advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(scan.waitDone());
    ASSERT_TRUE(scan.error());
    EXPECT_THROW(std::rethrow_exception(scan.error()), SearchOvertaken);
    EXPECT_EQ(sdk.script().calls(NimOp::GetMessageList) - readsBefore, 1) << "no page after the one under way";
}

} // namespace
} // namespace orvane::test
