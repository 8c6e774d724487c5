/*
 * Tests the parsing of NIM conversation ids, the relabelling of a conversation row with another
 * id, and the session's source of official ids. The parse tests are plain calls on text such as
 * `ov1|1|ov2`. The fixture tests sign in to a scripted SDK, look ids up and count the SDK calls,
 * which tells a cached answer from a fresh one. The signed-in account is the state behind them:
 * cached ids belong to it, and changing it or signing out must make them unavailable.
 */
#include "nim_session_fixture.h"

#include "core/records/conversation_summary.h"
#include "im/session/nim_conversation_ids.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_script.h"
#include "run_task.h"

namespace orvane::test {
namespace {

struct ConversationIdParseCase
{
    QString id;
    std::optional<ParsedNimConversationId> parsed;
};

TEST(NimConversationIdParse, ThreePartsAroundAWholeNumber)
{
    // The middle part is read as a signed whole number and may have blanks, a plus sign or a
    // hexadecimal prefix: ` 2 ` gives 2 and `0x10` gives 16. The outer parts are kept untouched
    // and must not be empty, so a single blank passes. Exactly three parts are required: both
    // `ov1001|2` and `ov1001|2|t1|x` are refused.
    const ConversationIdParseCase cases[] = {
        {QStringLiteral("ov1001|1|ov2002"), ParsedNimConversationId{1, QStringLiteral("ov1001"), QStringLiteral("ov2002")}},
        {QStringLiteral("ov1001|7|t1"), ParsedNimConversationId{7, QStringLiteral("ov1001"), QStringLiteral("t1")}},
        {QStringLiteral("ov1| 2 |t1"), ParsedNimConversationId{2, QStringLiteral("ov1"), QStringLiteral("t1")}},
        {QStringLiteral("ov1|+3|t1"), ParsedNimConversationId{3, QStringLiteral("ov1"), QStringLiteral("t1")}},
        {QStringLiteral("ov1|-1|t1"), ParsedNimConversationId{-1, QStringLiteral("ov1"), QStringLiteral("t1")}},
        {QStringLiteral("ov1|0x10|t1"), ParsedNimConversationId{16, QStringLiteral("ov1"), QStringLiteral("t1")}},
        {QStringLiteral(" |1| "), ParsedNimConversationId{1, QStringLiteral(" "), QStringLiteral(" ")}},
        {QStringLiteral("ov1001||t1"), std::nullopt},
        {QStringLiteral("ov1001|x|t1"), std::nullopt},
        {QStringLiteral("ov1001|2x|t1"), std::nullopt},
        {QStringLiteral("|2|t1"), std::nullopt},
        {QStringLiteral("ov1001|2|"), std::nullopt},
        {QStringLiteral("ov1001|2|t1|x"), std::nullopt},
        {QStringLiteral("ov1001|2"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const ConversationIdParseCase &c : cases)
        EXPECT_EQ(parseNimConversationId(c.id), c.parsed) << c.id.toStdString();
}

TEST(NimConversationIdParse, TheTargetIsThePartThatIsNotSelf)
{
    const auto parsed = parseNimConversationId(QStringLiteral("ov1001|1|ov2002"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->target(QStringLiteral("ov1001")), QStringLiteral("ov2002"));
    EXPECT_EQ(parsed->target(QStringLiteral("ov2002")), QStringLiteral("ov1001"));
    // An account that is in neither place gets the last part, so the first part is the answer only
    // when the last one is the asking account.
    EXPECT_EQ(parsed->target(QStringLiteral("ov3003")), QStringLiteral("ov2002"));
    // A conversation with oneself names one account twice, and the target is then that account
    // rather than nothing.
    EXPECT_EQ(parseNimConversationId(QStringLiteral("ov1001|1|ov1001"))->target(QStringLiteral("ov1001")),
              QStringLiteral("ov1001"));
}

TEST(NimConversationIdParse, RelabellingKeepsTheImDataButNotTheLastSender)
{
    ConversationSummary row;
    row.id = -42;
    row.senderAccid = QStringLiteral("ov5");
    row.senderNickname = QStringLiteral("Ann");
    row.unread = 3;
    row.nimConversationId = QStringLiteral("ov1|1|ov5");
    row.peer.accid = QStringLiteral("ov5");

    const ConversationSummary same = withCoreConversationId(row, 77);
    EXPECT_EQ(same.id, 77);
    // The sender's account is cleared although the nickname stays, so code that reads a relabelled
    // row must not count on having both.
    EXPECT_FALSE(same.senderAccid);
    EXPECT_EQ(same.senderNickname, row.senderNickname);
    EXPECT_EQ(same.unread, 3);
    EXPECT_EQ(same.nimConversationId, row.nimConversationId);
    EXPECT_EQ(same.peer, row.peer);

    PeerInfo server;
    server.accid = QStringLiteral("ov5");
    server.nickname = QStringLiteral("Ann S.");
    // A peer passed as the third argument replaces the row's own; without it the row's peer is
    // kept, as checked above.
    EXPECT_EQ(withCoreConversationId(row, 77, server).peer, server);
}

class NimConversationIdsTest : public NimSessionTest
{
protected:
    SdkNimConversationIdSource &ids() { return session->conversationIds(); }
    std::optional<QString> official(const QString &target, int type)
    {
        // Runs the lookup to its end, so it suits only tests that need the finished answer. A
        // lookup that must stay under way is held in `Started` instead.
        return runTask(ids().officialNimConversationId(target, type));
    }
};

TEST_F(NimConversationIdsTest, NothingIsAskedBeforeTheSdkIsInitialised)
{
    EXPECT_FALSE(official(QStringLiteral("ov2"), 1));
    // The count tells a lookup refused early from one the SDK was asked about and could not
    // answer.
    EXPECT_EQ(sdk.script().calls(NimOp::P2pConversationId), 0);

    signIn(QStringLiteral("ov1"));
    EXPECT_EQ(official(QStringLiteral("ov2"), 1), QStringLiteral("ov1|1|ov2"));
    EXPECT_EQ(sdk.script().calls(NimOp::P2pConversationId), 1);
}

TEST_F(NimConversationIdsTest, TypesPickTheUtilityAndAnswersAreCachedByTrimmedTarget)
{
    signIn(QStringLiteral("ov1"));
    // The target is trimmed before it is used, so `  t88 ` and `t88` share one cache entry, and
    // the id built from it has no blanks.
    EXPECT_EQ(official(QStringLiteral("  t88 "), 2), QStringLiteral("ov1|2|t88"));
    EXPECT_EQ(sdk.script().calls(NimOp::TeamConversationId), 1);
    EXPECT_EQ(ids().cached(2, QStringLiteral("t88")), QStringLiteral("ov1|2|t88"));
    EXPECT_EQ(official(QStringLiteral("t88"), 2), QStringLiteral("ov1|2|t88"));
    EXPECT_EQ(sdk.script().calls(NimOp::TeamConversationId), 1) << "the second answer comes from the cache";

    // An unknown type such as 5 falls back to the one-to-one utility, and the id then carries type
    // 1. The team id cached for the same target under type 2 is not reused.
    EXPECT_EQ(official(QStringLiteral("t88"), 5), QStringLiteral("ov1|1|t88"));
    EXPECT_EQ(sdk.script().calls(NimOp::P2pConversationId), 1);
    EXPECT_EQ(official(QStringLiteral("t9"), 3), QStringLiteral("ov1|3|t9"));
    EXPECT_EQ(sdk.script().calls(NimOp::SuperTeamConversationId), 1);

    // A target that is blank after trimming ends the lookup before the SDK is called, so the count
    // stays at 1.
    EXPECT_FALSE(official(QStringLiteral("   "), 1));
    EXPECT_EQ(sdk.script().calls(NimOp::P2pConversationId), 1);
}

TEST_F(NimConversationIdsTest, FailuresYieldNoneAndAreNotCached)
{
    signIn(QStringLiteral("ov1"));
    // Each scripted answer serves one call: first an error result, then a thrown error, then the
    // normal answer. Both kinds of failure must come out as no id.
    sdk.script().add(NimOp::P2pConversationId, NimScriptedAnswer::failure(nimcode::kParameterInvalid));
    EXPECT_FALSE(official(QStringLiteral("ov2"), 1));
    sdk.script().add(NimOp::P2pConversationId, NimScriptedAnswer::throwing(nimcode::kServerError, QStringLiteral("x")));
    EXPECT_FALSE(official(QStringLiteral("ov2"), 1));
    EXPECT_EQ(official(QStringLiteral("ov2"), 1), QStringLiteral("ov1|1|ov2"));
    // Three lookups made three calls, so neither failure was remembered as the answer for `ov2`.
    EXPECT_EQ(sdk.script().calls(NimOp::P2pConversationId), 3);
}

TEST_F(NimConversationIdsTest, IdsOfAFormerAccountAreNeverHandedOut)
{
    signIn(QStringLiteral("ov1"));
    EXPECT_EQ(official(QStringLiteral("ov3"), 1), QStringLiteral("ov1|1|ov3"));

    signIn(QStringLiteral("ov2"));
    EXPECT_FALSE(ids().cached(1, QStringLiteral("ov3")));
    EXPECT_EQ(official(QStringLiteral("ov3"), 1), QStringLiteral("ov2|1|ov3"));

    // The SDK signs in as another account behind the session's back: the cache follows it.
    ASSERT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), tokenOf(QStringLiteral("ov1")), {})).ok());
    // The last cached id for `ov3` was `ov2|1|ov3`. Handing it out now would name the wrong
    // account as the owner.
    EXPECT_EQ(official(QStringLiteral("ov3"), 1), QStringLiteral("ov1|1|ov3"));
}

TEST_F(NimConversationIdsTest, AnAnswerThatArrivesAfterTheAccountChangedIsDropped)
{
    signIn(QStringLiteral("ov1"));
    sdk.script().add(NimOp::P2pConversationId, NimScriptedAnswer::delayed(std::chrono::milliseconds(50)));
    // The lookup starts as `ov1` and waits for the delayed answer while the account changes below.
    Started<std::optional<QString>> lookup(ids().p2pConversationId(QStringLiteral("ov3")));
    runTask(session->logout());
    signIn(QStringLiteral("ov2"));

    // The SDK's answer is due only now, with `ov2` signed in.
    time.advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(lookup.waitDone());
    ASSERT_TRUE(lookup.value());
    // The outer optional says that the task gave a result, the inner one that this result is no
    // id.
    EXPECT_FALSE(*lookup.value());
    // The late answer must not reach the cache either, or `ov2` would later be given an id made
    // for `ov1`.
    EXPECT_FALSE(ids().cached(1, QStringLiteral("ov3")));
}

TEST_F(NimConversationIdsTest, SignedOutThereIsNoId)
{
    signIn(QStringLiteral("ov1"));
    // Fills the cache first, so the checks after the logout show that a known id is withheld too.
    EXPECT_TRUE(official(QStringLiteral("ov3"), 1));
    runTask(session->logout());
    EXPECT_FALSE(ids().cached(1, QStringLiteral("ov3")));
    EXPECT_FALSE(official(QStringLiteral("ov3"), 1));
}

} // namespace
} // namespace orvane::test
