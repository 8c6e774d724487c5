/*
 * Tests how the read port lists conversations, pages back through one conversation's messages, and
 * treats rows of teams the user has left. Listing tests count page reads or swap in a reader that
 * misreports its progress. Paging tests walk back by the oldest shown time together with the
 * history already held, and compare the joined bodies to catch lost or doubled messages. Team
 * tests set local rows against the joined-team list and follow the effects into the local
 * database, purge schedule, exit log and reconcile mark. That mark is reached through a shared
 * instance, so its count is compared with a value read beforehand.
 */
#include "im/send/message_merge.h"
#include "im/read/nim_read_port.h"
#include "im/read/nim_read_port_pages.h"
#include "im/read/nim_read_port_support.h"
#include "im/teams/team_stale_controller.h"
#include "im/stores/team_stale_store.h"
#include "im/stores/team_exit_store.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_team_service.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_teams.h"
#include "nim_read_port_fixture.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSet>

namespace orvane::test {
namespace {

// ov1 has 250 cloud conversations, with the accounts p001 … p250.
class ReadPortPages : public ReadPortTest
{
protected:
    // Accounts and conversations exist on the service before the sign-in. Numbers are padded to
    // three digits, so 7 becomes "p007".
    void SetUp() override
    {
        for (int i = 1; i <= kTable; ++i) {
            const QString peer = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
            service->accounts().add(peer, QStringLiteral("tok-") + peer);
            service->conversations().create("ov1", QStringLiteral("ov1|1|") + peer);
        }
        signIn("ov1");
    }

    int cloudPageCalls() { return sdk.script().calls(NimOp::CloudGetConversationList); }

    // More than two full pages and not a multiple of 100, so a listing reads 100, 100 and 50 rows.
    static constexpr int kTable = 250;
};

TEST_F(ReadPortPages, PagesOf100100And50AreReadWhole)
{
    // The script's count is cumulative and may already hold calls from the sign-in, so only the
    // difference is compared.
    const int before = cloudPageCalls();
    const QList<ConversationSummary> rows = runTask(port->listConversations(false, "ov1"));
    EXPECT_EQ(cloudPageCalls() - before, 3);
    ASSERT_EQ(rows.size(), kTable);
    // The row count alone could hide one page read twice and another skipped; 250 distinct ids
    // rule that out.
    QSet<QString> ids;
    for (const ConversationSummary &row : rows)
        ids.insert(row.nimConversationId.value_or(QString()));
    EXPECT_EQ(ids.size(), kTable) << "no page read twice";
    EXPECT_TRUE(ids.contains("ov1|1|p250"));
}

TEST_F(ReadPortPages, AnSdkThatMakesNoProgressIsReadOnce)
{
    int calls = 0;
    // The lambda is a coroutine and reaches its captures through the closure object. That
    // temporary lives until the end of this statement, and runTask finishes the read within it.
    const QList<NimConversation> read = runTask(readNimConversationPages(
        [&](qint64 offset, int limit) -> QCoro::Task<NimResult<NimConversationPage>> {
            ++calls;
            NimResult<NimConversationPage> page = co_await sdk.conversationService().getConversationList(offset, limit);
            page.data->offset = offset; // answers the offset it was asked for as the next one
            page.data->finished = false;
            co_return page;
        }));
    // The first answer gives back the offset it was asked for, so the reader stops although
    // finished is false, and keeps the 100 rows it has.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read.size(), 100);
}

TEST_F(ReadPortPages, TenPagesAtMost)
{
    int calls = 0;
    const QList<NimConversation> read = runTask(readNimConversationPages(
        [&](qint64 offset, int limit) -> QCoro::Task<NimResult<NimConversationPage>> {
            ++calls;
            // Wrapping the offset makes the table look endless: after 0, 100 and 200, offset 250
            // reads from 0 again.
            NimResult<NimConversationPage> page =
                co_await sdk.conversationService().getConversationList(offset % kTable, limit);
            // The reported offset keeps growing, so the no-progress stop does not apply and only
            // the page limit can end the loop.
            page.data->offset = offset + page.data->conversationList.size();
            page.data->finished = false; // never says it is done
            co_return page;
        }));
    EXPECT_EQ(calls, kNimConversationPageCount);
    // Three pages make one round of 250 rows. Nine pages give 750 and the tenth adds 100, so 850;
    // repeated rows are not removed at this level.
    EXPECT_EQ(read.size(), 850);
}

TEST_F(ReadPortPages, AFailedPageFailsTheListingAndA403IsNoted)
{
    // The 2 makes the answer serve two calls, one for each of the two listings below.
    sdk.script().add(NimOp::CloudGetConversationList, NimScriptedAnswer::failure(403, "cloud off"), 2);
    try {
        runTask(port->listConversations(false, "ov1"));
        ADD_FAILURE() << "the listing should fail";
    } catch (const StateError &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("NIM 会话列表 失败 code=403 cloud off"));
    }
    EXPECT_TRUE(NimSyncStatus::instance().conversationSync403());
    // Read after the first failed listing, so the check below concerns the second one.
    const quint64 count = NimListReconcileMark::instance().count();
    EXPECT_THROW(runTask(port->listConversations(false, "ov1")), StateError);
    EXPECT_EQ(NimListReconcileMark::instance().count(), count) << "a failed listing notes no mark";
}

// Pages of one conversation's messages.
class ReadPortMessages : public ReadPortTest
{
protected:
    // Pages back from the newest message until the SDK has no more; the shown history,
    // oldest first.
    ChatHistory pageAll(int limit, bool localOnly)
    {
        ChatHistory held;
        std::optional<Instant> before;
        // The bound ends the walk even if the port kept saying hasMore without getting any
        // further.
        for (int pages = 0; pages < 100; ++pages) {
            const MessagesPage page = runTask(port->listMessages(before, personRow("ov2"), limit, localOnly, held));
            // Older pages go in front, and nothing is removed here: a message the port returns
            // twice appears twice in the comparison.
            held = shareChatMessages(page.items) + held;
            if (!page.hasMore || held.isEmpty())
                break;
            // The next page ends at this very time, not before it. The port needs held to leave
            // out what is already shown from that millisecond.
            before = held.front()->sentAt;
        }
        return held;
    }

    // "m0,m1,…": readable when a comparison fails.
    static std::string bodies(const ChatHistory &history)
    {
        QStringList out;
        for (const SharedChatMessage &message : history)
            out.append(message->body);
        return out.join(QLatin1Char(',')).toStdString();
    }
    static std::string bodies(const QList<ChatMessage> &messages) { return bodies(shareChatMessages(messages)); }
    static std::string joined(const QStringList &texts) { return texts.join(QLatin1Char(',')).toStdString(); }
};

TEST_F(ReadPortMessages, TheLimitIsClampedAndHasMoreFollowsThePage)
{
    signIn("ov1");
    sendToOv1("ov2", 120);
    sendToOv1("ov3", 30);
    struct Case
    {
        const char *peer;
        int limit;
        int items;
        bool hasMore;
    };
    // Limits are clamped to 1 through 100: 0 and -5 give one message, 500 gives 100. A full page
    // means hasMore, so ov3's 30 messages at limit 30 still report true, while limit 31 comes back
    // short and reports false.
    const Case cases[] = {
        {"ov2", 0, 1, true},    {"ov2", -5, 1, true},  {"ov2", 500, 100, true},
        {"ov3", 30, 30, true},  {"ov3", 50, 30, false}, {"ov3", 31, 30, false},
    };
    // The same table has to hold for cloud history and for the local database.
    for (bool localOnly : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 limit %2 local %3").arg(c.peer).arg(c.limit).arg(localOnly).toStdString());
            const MessagesPage page =
                runTask(port->listMessages(std::nullopt, personRow(c.peer), c.limit, localOnly));
            EXPECT_EQ(page.items.size(), c.items);
            EXPECT_EQ(page.hasMore, c.hasMore);
        }
    }
    const MessagesPage newest = runTask(port->listMessages(std::nullopt, personRow("ov2"), 100, false));
    // Of m0 to m119 the newest 100 begin at 120 - 100 = 20.
    EXPECT_EQ(newest.items.front().body, QStringLiteral("m20")) << "oldest first";
    EXPECT_EQ(newest.items.back().body, QStringLiteral("m119"));
}

TEST_F(ReadPortMessages, ARowWithoutImIdFails)
{
    ConversationSummary row = personRow("ov2");
    // Sets an empty string, not an absent value. There is no sign-in in this test, and the failure
    // names the missing id all the same.
    row.nimConversationId = QString();
    try {
        runTask(port->listMessages(std::nullopt, row, 20, false));
        ADD_FAILURE() << "should fail";
    } catch (const StateError &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("缺少云信会话 id"));
    }
}

TEST_F(ReadPortMessages, PagingCloudHistoryReadsEveryMessageOnce)
{
    signIn("ov1");
    // 45 is not a multiple of the page size 10, so the walk also has to get its last, shorter
    // stretch right.
    sendToOv1("ov2", 45);
    QStringList expected;
    for (int i = 0; i < 45; ++i)
        expected.append(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(bodies(pageAll(10, false)), joined(expected));
}

// Ten notices arrive in one millisecond between older and newer messages. Whatever the
// page size, paging back from the oldest shown time reads each message exactly once.
TEST_F(ReadPortMessages, ABurstInOneMillisecondAcrossAPageBoundaryIsReadWhole)
{
    signIn("ov1");
    sendToOv1("ov2", 5, "old");
    // Milliseconds, 10 ahead of the clock. The "old" messages were sent before the current time,
    // so the burst is later than all of them.
    const qint64 burstAt = time.nowMicros() / 1000 + 10;
    QList<NimMessage> burst;
    for (int i = 0; i < 10; ++i)
        burst.append(burstMessage(QStringLiteral("burst%1").arg(i), burstAt, 90'000'000'000 + i));
    pushToOv1(burst);
    // Moves the clock past the burst. Without this the five "new" messages would fall at 0 to 4 ms
    // from now, before the burst at 10 ms.
    time.advance(std::chrono::milliseconds(100));
    sendToOv1("ov2", 5, "new");

    QStringList expected;
    for (int i = 0; i < 5; ++i)
        expected.append(QStringLiteral("old%1").arg(i));
    for (int i = 0; i < 10; ++i)
        expected.append(QStringLiteral("burst%1").arg(i));
    for (int i = 0; i < 5; ++i)
        expected.append(QStringLiteral("new%1").arg(i));

    // Most of these sizes cut through the burst. With 8, the newest page holds the five "new"
    // messages and three of the burst, leaving seven with the same time for later pages. 12 is
    // larger than the burst, and 100 takes all 20 messages at once.
    for (int limit : {1, 3, 4, 7, 8, 12, 100}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(bodies(pageAll(limit, true)), joined(expected));
    }
}

TEST_F(ReadPortMessages, APageEndsAtTheGivenTimeItself)
{
    signIn("ov1");
    const qint64 at = time.nowMicros() / 1000 + 5;
    pushToOv1({burstMessage("a", at - 1, 91'000'000'001), burstMessage("b", at, 91'000'000'002),
               burstMessage("c", at, 91'000'000'003), burstMessage("d", at + 1, 91'000'000'004)});
    // Instants are in microseconds, so adding 999 stays inside the millisecond of b and c. Both
    // belong to the page, while d, one millisecond later, does not.
    const Instant before = at * 1000 + 999; // anywhere inside that millisecond
    // No held history is passed, so nothing is left out. Three messages for a limit of 10 is a
    // short page, hence no more.
    const MessagesPage unshown = runTask(port->listMessages(before, personRow("ov2"), 10, true));
    EXPECT_EQ(bodies(unshown.items), "a,b,c");
    EXPECT_FALSE(unshown.hasMore);

    const MessagesPage newest = runTask(port->listMessages(std::nullopt, personRow("ov2"), 2, true));
    ASSERT_EQ(bodies(newest.items), "c,d");
    // The page ends at c's time and c is in the held history, so it is left out; b has the same
    // time but was not shown, so it is returned along with a.
    const MessagesPage older =
        runTask(port->listMessages(newest.items.front().sentAt, personRow("ov2"), 2, true, shareChatMessages(newest.items)));
    EXPECT_EQ(bodies(older.items), "a,b") << "b shares c's millisecond and is not skipped";
}

TEST_F(ReadPortMessages, AMillisecondFullerThanOneQueryDoesNotStallPaging)
{
    signIn("ov1");
    sendToOv1("ov2", 3, "old");
    const qint64 burstAt = time.nowMicros() / 1000 + 10;
    QList<NimMessage> burst;
    // 105 messages exceed the largest page of 100, so one query ending at this millisecond cannot
    // see past it.
    for (int i = 0; i < 105; ++i)
        burst.append(burstMessage(QStringLiteral("burst%1").arg(i), burstAt, 92'000'000'000 + i));
    pushToOv1(burst);

    const ChatHistory history = pageAll(100, true);
    ASSERT_FALSE(history.isEmpty());
    // Only the oldest body is compared: the test demands that paging gets beyond the burst, not
    // that all 105 notices were shown.
    EXPECT_EQ(history.front()->body, QStringLiteral("old0")) << "paging went on past the crowded millisecond";
}

// Team rows of teams the user has left: dropped, purged from the local database and
// reported, while a joined team's row stays with its member count.
class ReadPortTeams : public ReadPortTest
{
protected:
    // t7 is the team the tests take ov1 out of, t9 the one that usually stays. The exit log is
    // bound to ov1 before the sign-in, so it is ready for what a listing records.
    void SetUp() override
    {
        createTeam("t9", {"ov1", "ov3"}, QStringLiteral("留下"));
        createTeam("t7", {"ov1"}, QStringLiteral("旧群"));
        runTask(exitLog.bind("ov1", std::make_shared<MemoryTeamExitStore>()));
        signIn("ov1");
    }

    // Waits until the client's own joined list has shrunk to t9, since a listing made earlier
    // could still take t7 for joined. The wait itself calls getJoinedTeamList, so an answer
    // scripted for that operation has to be added after this helper.
    void kickFromT7()
    {
        service->teams().kickMembers("t7", "ov2", {"ov1"});
        ASSERT_TRUE(spinUntil([&] {
            const auto joined = runTask(sdk.teamService().getJoinedTeamList({})).data.value_or(QList<NimTeam>());
            return joined.size() == 1;
        }));
    }

    bool localHas(const QString &id)
    {
        return runTask(sdk.localConversationService().getConversation(id)).ok();
    }

    static QStringList idsOf(const QList<ConversationSummary> &rows)
    {
        QStringList ids;
        for (const ConversationSummary &row : rows)
            ids.append(row.nimConversationId.value_or(QString()));
        return ids;
    }
};

TEST_F(ReadPortTeams, ALeftTeamIsDroppedPurgedRecordedAndReported)
{
    StaleTeamConversationController stale(createStaleTeamConversationStore(std::make_shared<MemorySecureStorage>()));
    runTask(stale.bindAccount("ov1"));
    registerStaleTeamController(&stale);
    kickFromT7();
    // Being kicked ends the membership but leaves the conversation row, which is what the listing
    // has to clear up.
    ASSERT_TRUE(localHas("ov1|2|t7"));

    const quint64 count = NimListReconcileMark::instance().count();
    const QList<ConversationSummary> rows = runTask(port->listConversations(true, "ov1"));
    // The registered address is that of a local object, so it is withdrawn while the object still
    // exists.
    unregisterStaleTeamController(&stale);

    EXPECT_EQ(idsOf(rows), QStringList{"ov1|2|t9"});
    EXPECT_EQ(rows[0].peer.memberCount, 3);
    EXPECT_FALSE(localHas("ov1|2|t7")) << "purged from the local database";
    EXPECT_EQ(NimListReconcileMark::instance().count(), count + 1);
    EXPECT_TRUE(NimListReconcileMark::instance().basis());
    EXPECT_TRUE(stale.contains("t7"));
    EXPECT_FALSE(stale.contains("t9"));

    // The record may arrive after the listing has returned, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(spinUntil([&] { return !exitLog.history().isEmpty(); }));
    const TeamHistoryEntry entry = exitLog.history().front();
    EXPECT_EQ(entry.teamId, QStringLiteral("t7"));
    EXPECT_EQ(entry.kind, TeamExitKind::Kicked) << "the kick notice was the last message";
    EXPECT_EQ(entry.name, QStringLiteral("旧群")) << "the row's title";
}

TEST_F(ReadPortTeams, WithoutTheJoinedTeamsEveryRowStaysAndNothingIsPurged)
{
    kickFromT7();
    // Added after the kick, whose wait would otherwise use up this answer.
    sdk.script().add(NimOp::GetJoinedTeamList, NimScriptedAnswer::failure(500, "down"));
    const quint64 count = NimListReconcileMark::instance().count();
    const QList<ConversationSummary> rows = runTask(port->listConversations(true, "ov1"));

    const QStringList ids = idsOf(rows);
    // Compared as sets, because the order of the rows does not matter here.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()), (QSet<QString>{"ov1|2|t9", "ov1|2|t7"}));
    EXPECT_TRUE(localHas("ov1|2|t7"));
    // The listing still leaves a mark, but basis() is false because there was no joined list to
    // judge the rows by.
    EXPECT_EQ(NimListReconcileMark::instance().count(), count + 1);
    EXPECT_FALSE(NimListReconcileMark::instance().basis());
    // Gives a queued exit record the chance to run, so that the empty history means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(exitLog.history().isEmpty());
}

// The local team table before this session's sync is what the last session left: a team
// missing from it may have been joined again meanwhile, so nothing is judged on it.
TEST_F(ReadPortTeams, BeforeTheSessionsTeamSyncNothingIsDroppedPurgedOrRecorded)
{
    StaleTeamConversationController stale(createStaleTeamConversationStore(std::make_shared<MemorySecureStorage>()));
    runTask(stale.bindAccount("ov1"));
    registerStaleTeamController(&stale);
    kickFromT7();
    ASSERT_TRUE(runTask(sdk.loginService().logout()).ok());
    service->teams().addMembers("t7", "ov2", {"ov1"}); // back in t7 while this client is away
    // Scripted before the sign-in so that the sync is still pending during the listing, with the
    // local table in the state the kick left it.
    sdk.script().add(NimOp::DataSync, NimScriptedAnswer::delayed(std::chrono::seconds(5)));
    signIn("ov1", false);
    ASSERT_EQ(runTask(sdk.teamService().getJoinedTeamList({})).data.value_or(QList<NimTeam>()).size(), 1)
        << "the local table still lacks t7";

    const QList<ConversationSummary> rows = runTask(port->listConversations(true, "ov1"));
    const QStringList ids = idsOf(rows);
    ASSERT_EQ(QSet<QString>(ids.cbegin(), ids.cend()), (QSet<QString>{"ov1|2|t9", "ov1|2|t7"}));
    EXPECT_TRUE(localHas("ov1|2|t7"));
    // No slot means that a purge was not even put off for later: the row was not judged stale at
    // all.
    EXPECT_FALSE(schedule.slot("ov1|2|t7"));
    EXPECT_FALSE(schedule.matchesConversation(rows[ids.indexOf("ov1|2|t7")], "ov1"));
    EXPECT_FALSE(stale.contains("t7"));
    EXPECT_FALSE(NimListReconcileMark::instance().basis());
    QCoreApplication::processEvents();
    EXPECT_TRUE(exitLog.history().isEmpty()) << "no false exit notice";

    // Completes the held-back sync. The joined list then has t7 again, so the same listing keeps
    // both rows, now with a basis.
    time.advance(std::chrono::seconds(5));
    ASSERT_TRUE(spinUntil([&] { return sdk.teamService().teamSyncFinished(); }));
    EXPECT_EQ(runTask(port->listConversations(true, "ov1")).size(), 2) << "t7 is joined again";
    EXPECT_TRUE(NimListReconcileMark::instance().basis());
    unregisterStaleTeamController(&stale);
    EXPECT_TRUE(exitLog.history().isEmpty());
}

// A port made after the sync (a chat page's own port) learns of the sync from the SDK.
TEST_F(ReadPortTeams, APortMadeAfterTheTeamSyncReconciles)
{
    // Leaving both teams makes the joined list empty, and the port has to accept that as a real
    // answer once the sync is finished.
    service->teams().kickMembers("t9", "ov2", {"ov1"});
    service->teams().kickMembers("t7", "ov2", {"ov1"});
    ASSERT_TRUE(spinUntil([&] {
        return runTask(sdk.teamService().getJoinedTeamList({})).data.value_or(QList<NimTeam>()).isEmpty();
    }));
    const std::shared_ptr<SdkNimReadPort> later = makePort();

    // Started rather than run to its end, because the listing waits on the fake clock, which the
    // loop below has to move: about 15 steps of 100 ms cover the 1.5 s.
    Started<QList<ConversationSummary>> listing(later->listConversations(true, "ov1"));
    ASSERT_TRUE(spinUntil([&] {
        if (!listing.done())
            time.advance(std::chrono::milliseconds(100)); // an empty answer is asked again after 1.5 s
        return listing.done();
    }));
    ASSERT_FALSE(listing.error());
    EXPECT_TRUE(listing.value()->isEmpty()) << "the user is in no team";
    EXPECT_FALSE(localHas("ov1|2|t9"));
    EXPECT_FALSE(localHas("ov1|2|t7"));
    EXPECT_TRUE(NimListReconcileMark::instance().basis());
}

TEST_F(ReadPortTeams, AFailedPurgeIsScheduledAndDoesNotFailTheListing)
{
    kickFromT7();
    // Fails one delete only; the attempt after the delay gets the service's own answer and
    // succeeds.
    sdk.script().add(NimOp::LocalDeleteConversation, NimScriptedAnswer::failure(500, "busy"));
    const QList<ConversationSummary> rows = runTask(port->listConversations(true, "ov1"));
    // The row disappears from the listing even though it is still in the local database.
    EXPECT_EQ(idsOf(rows), QStringList{"ov1|2|t9"});
    EXPECT_TRUE(localHas("ov1|2|t7"));
    ASSERT_TRUE(schedule.slot("ov1|2|t7"));
    EXPECT_FALSE(schedule.allow("ov1|2|t7")) << "the next attempt waits for its delay";

    runTask(port->listConversations(true, "ov1"));
    // Still 1: the second listing respected the delay and made no further delete call.
    EXPECT_EQ(sdk.script().calls(NimOp::LocalDeleteConversation), 1) << "not before its time";
    // Two seconds are enough for the first delay to pass, and the next listing is what makes the
    // new attempt.
    time.advance(std::chrono::seconds(2));
    runTask(port->listConversations(true, "ov1"));
    EXPECT_FALSE(localHas("ov1|2|t7"));
}

} // namespace
} // namespace orvane::test
