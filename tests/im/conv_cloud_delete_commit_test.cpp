/*
 * Covers deleting a conversation for the user and for the product server, including the work that
 * is owed when one side cannot be reached. commitUserCloudDelete tries the cloud first, then
 * deletes locally, and answers removed, queued or failed; owed deletes go to a persistent queue.
 * hideCoreConversation finds the matching server row by kind and target and deletes it, throwing
 * when it cannot, so that the queue keeps the entry for a later flush. The delete side, server,
 * storage and clock are all controlled by the tests.
 */
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "im/housekeeping/conv_cloud_delete_commit.h"
#include "im/housekeeping/conv_cloud_delete_hooks.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "platform/memory_secure_storage.h"

#include "conv_cloud_delete_fakes.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// The parts are the owning account, the kind and the target. In these tests kind 1 is a person and
// kind 2 is a team.
const QString kConversation = QStringLiteral("me|1|peer");

// Each test starts an hour after the previous one, so that the log's once-a-second
// throttle never hides a line a test looks for (also with --gtest_repeat).
Instant freshCommitTestStart()
{
    static Instant next = 1'700'000'000'000'000;
    // Time is counted in microseconds, so an hour is 3,600,000,000. The Instant cast makes the
    // multiplication use that type; the product does not fit in a 32-bit int.
    next += Instant(3600) * 1'000'000;
    return next;
}

class CommitUserCloudDeleteTest : public ::testing::Test
{
protected:
    test::ManualTime time{freshCommitTestStart()};
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    test::FakeDeleteSide side;
    std::shared_ptr<ConvCloudDeleteQueue> queue;
    QStringList logLines;

    void SetUp() override
    {
        ConvCloudDeleteQueueDeps deps;
        deps.store = createConvCloudDeleteStore(storage);
        deps.clock = &time;
        deps.timers = &time;
        queue = std::make_shared<ConvCloudDeleteQueue>(std::move(deps));
        // The log is shared by the whole process, while this sink writes into the fixture.
        // TearDown has to take back both the sink and the clock before the fixture goes away.
        DebugLog::instance().setSink([this](const QString &line) { logLines.append(line); });
        DebugLog::instance().setClock(&time);
    }
    void TearDown() override
    {
        // Releases a cloud step that a test may have left waiting, while the objects it uses still
        // exist.
        side.openGate();
        DebugLog::instance().setSink({});
        DebugLog::instance().setClock(nullptr);
    }

    // Turns the localOnly flag into a step name, so a full delete is recorded as cloud:me|1|peer
    // and a local one as local:me|1|peer.
    ConvDeleteAction deleter()
    {
        return [this](bool localOnly) {
            return side.stepCall(localOnly ? QStringLiteral("local") : QStringLiteral("cloud"), kConversation);
        };
    }
    QCoro::Task<UserCloudDelete> commit(bool online, QString id = kConversation)
    {
        return commitUserCloudDelete(deleter(), id, online, queue, &time);
    }
    // The log may add a count of suppressed lines to a line.
    bool logged(const QString &line) const
    {
        return std::any_of(logLines.cbegin(), logLines.cend(), [&line](const QString &l) { return l.startsWith(line); });
    }
    // Decodes what was written to storage instead of asking the queue object, so the tests check
    // the saved entries.
    QList<PendingCloudDelete> queued() const
    {
        return decodeCloudDeleteQueue(storage->values().value(convCloudDeleteQueueKey()));
    }
};

TEST_F(CommitUserCloudDeleteTest, AnswersByTheCloudOutcome)
{
    // Builds a cloud step that fails with the given text. Code 191006 means the conversation is
    // already gone and counts as success; 414 is a definite refusal, so the answer is Failed and
    // the local copy is kept. Failures without a reply are queued instead, and there the local
    // delete still runs.
    const auto refuse = [](const char *text) {
        return [text](const QString &) { throw StateError(QString::fromUtf8(text)); };
    };
    const struct
    {
        const char *name;
        std::function<void(const QString &)> cloud;
        UserCloudDelete answer;
        QStringList calls;
        bool queued;
    } cases[] = {
        {"success", [](const QString &) {}, UserCloudDelete::Removed, {"cloud:me|1|peer", "local:me|1|peer"}, false},
        {"absent", refuse("NIM 删除会话 失败 code=191006 "), UserCloudDelete::Removed,
         {"cloud:me|1|peer", "local:me|1|peer"}, false},
        {"refused", refuse("NIM 删除会话 失败 code=414 "), UserCloudDelete::Failed, {"cloud:me|1|peer"}, false},
        {"no reply", [](const QString &) { throw CoreException(0, QStringLiteral("x")); }, UserCloudDelete::Queued,
         {"cloud:me|1|peer", "local:me|1|peer"}, true},
        {"socket",
         [](const QString &) { throw TransportFailure(TransportFailure::Kind::Socket, QStringLiteral("reset")); },
         UserCloudDelete::Queued, {"cloud:me|1|peer", "local:me|1|peer"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        side.calls.clear();
        // Drops an entry left by the case before, so the queue size checked below belongs to this
        // case alone.
        runTask(queue->forget(kConversation));
        side.cloud = c.cloud;
        EXPECT_EQ(runTask(commit(true)), c.answer);
        EXPECT_EQ(side.calls, c.calls);
        EXPECT_EQ(queued().size(), c.queued ? 1 : 0);
    }
}

TEST_F(CommitUserCloudDeleteTest, OfflineDeletesLocallyAndQueuesWithoutACloudCall)
{
    EXPECT_EQ(runTask(commit(false)), UserCloudDelete::Queued);
    EXPECT_EQ(side.calls, QStringList{"local:me|1|peer"});
    ASSERT_EQ(queued().size(), 1);
    // The entry carries the manual clock's current time, and both flags are still false.
    EXPECT_EQ(queued()[0], (PendingCloudDelete{kConversation, time.nowMicros(), false, false}));

    // Without a queue nothing is owed anywhere, and the answer stays the same.
    EXPECT_EQ(runTask(commitUserCloudDelete(deleter(), kConversation, false, nullptr, &time)), UserCloudDelete::Queued);
}

TEST_F(CommitUserCloudDeleteTest, ABlankIdIsRemovedWithoutAnyCall)
{
    // An id of nothing but spaces names no conversation, so the answer is Removed without touching
    // either side.
    EXPECT_EQ(runTask(commit(true, QStringLiteral("  "))), UserCloudDelete::Removed);
    EXPECT_TRUE(side.calls.isEmpty());
}

TEST_F(CommitUserCloudDeleteTest, ALocalDeleteFailureIsOnlyLogged)
{
    // The cloud delete succeeds and decides the answer; the local failure changes nothing but the
    // log.
    side.local = [](const QString &) { throw StateError(QStringLiteral("NIM 删除会话 失败 code=500 ")); };
    EXPECT_EQ(runTask(commit(true)), UserCloudDelete::Removed);
    EXPECT_TRUE(logged(QStringLiteral("本地删除会话未完成 code=500")));

    logLines.clear();
    // Code 191006 on the local side means the row was already gone, which is not worth a log line.
    // This run is offline, hence the different answer.
    side.local = [](const QString &) { throw StateError(QStringLiteral("NIM 删除会话 失败 code=191006 ")); };
    EXPECT_EQ(runTask(commit(false)), UserCloudDelete::Queued);
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(CommitUserCloudDeleteTest, ACloudDeleteSlowerThanThreeSecondsIsQueued)
{
    // The cloud step is held at the gate, so its reply cannot arrive before the test opens it.
    side.gatedStep = QStringLiteral("cloud");
    side.gate = std::make_shared<OneShot>();
    test::Started<UserCloudDelete> answer(commit(true));
    // At 2999 ms the commit is still waiting. One more millisecond reaches the three-second limit,
    // after which the local delete runs and the cloud delete is queued.
    time.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(answer.done());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(answer.waitDone());
    EXPECT_EQ(answer.value(), UserCloudDelete::Queued);
    EXPECT_EQ(side.calls, (QStringList{"cloud:me|1|peer", "local:me|1|peer"}));
    EXPECT_EQ(queued().size(), 1);
    EXPECT_TRUE(logged(QStringLiteral("云信删除会话超时，继续删除核心会话")));

    // The late cloud answer changes nothing that was answered.
    side.cloud = [](const QString &) { throw StateError(QStringLiteral("code=414")); };
    side.openGate();
    EXPECT_EQ(queued().size(), 1);
    EXPECT_EQ(side.calls.size(), 2);
}

// A separate coroutine keeps the value in its own frame. Were the lookup lambda itself the
// coroutine, its capture would live only as long as the lambda object.
QCoro::Task<CloudConversationPresence> presenceAnswer(CloudConversationPresence presence) { co_return presence; }

TEST(ConvCloudDeleteHooks, ProbeMapsTheCloudLookup)
{
    const auto probeWith = [](CloudConversationPresence presence) {
        NimConversationDeleter deleter;
        deleter.lookupCloudConversation = [presence](QString) { return presenceAnswer(presence); };
        return runTask(probeCloudConversation(deleter, kConversation));
    };
    // When the conversation is absent the result is nullopt, even though a number came with the
    // answer. A conversation that is present without a number still gives a snapshot, just an
    // empty one.
    EXPECT_EQ(probeWith({false, 5}), std::nullopt);
    EXPECT_EQ(probeWith({true, std::nullopt}), CloudConversationSnapshot{});
    EXPECT_EQ(probeWith({true, 5}), CloudConversationSnapshot{5});
}

class HideCoreConversationTest : public ::testing::Test
{
protected:
    test::FakeServer server;
    std::shared_ptr<IoCoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    // Each call to hide uses the value held at that moment, so a test can sign out or in between
    // two calls.
    std::optional<QString> token = QStringLiteral("tok");

    void SetUp() override
    {
        // Rows 3 and 4 share the target t9 and differ only in kind, so matching by target alone
        // could delete the wrong one. Row 5 has no conv_type and is still found as a person.
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":3,"peer":{"accid":"t9"}},)"
                                R"({"id":4,"peer":{"conv_type":"team","team_id":"t9"}},)"
                                R"({"id":5,"peer":{"accid":"peer"}}]})"));
    }
    QCoro::Task<void> hide(QString nimId, QString account = QStringLiteral("me"))
    {
        return hideCoreConversation(client, token, account, nimId);
    }
    int deletes() const
    {
        int n = 0;
        for (const auto &request : server.requests())
            n += request.method == "DELETE" ? 1 : 0;
        return n;
    }
};

TEST_F(HideCoreConversationTest, DeletesTheRowOfTheSameKindAndTarget)
{
    server.on(QStringLiteral("DELETE /api/v1/conversations/4"), FakeReply::ok());
    server.on(QStringLiteral("DELETE /api/v1/conversations/5"), FakeReply::ok());
    runTask(hide(QStringLiteral("me|2|t9")));
    EXPECT_EQ(server.last().path, QStringLiteral("/api/v1/conversations/4"));
    // The account is padded on purpose; it must still be recognised as the owner me.
    runTask(hide(QStringLiteral("me|1|peer"), QStringLiteral(" me ")));
    EXPECT_EQ(server.last().path, QStringLiteral("/api/v1/conversations/5"));
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer tok"));
}

TEST_F(HideCoreConversationTest, OnlyAMalformedIdOrAMissingRowIsDoneWithoutADelete)
{
    // With its third part missing the id cannot name a row, so not even the list is requested. The
    // well-formed id below costs one list request and finds no match.
    runTask(hide(QStringLiteral("me|1")));
    EXPECT_TRUE(server.requests().isEmpty());
    runTask(hide(QStringLiteral("me|1|nobody")));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(deletes(), 0);
}

// Finishing without a session, or with another account's session, would drop a delete the
// server still owes.
TEST_F(HideCoreConversationTest, WithoutTheOwnersSessionItFailsAndTouchesNothing)
{
    token.reset();
    EXPECT_THROW(runTask(hide(kConversation)), StateError);
    // A token that is set but empty counts as no session, just like an unset one.
    token = QString();
    EXPECT_THROW(runTask(hide(kConversation)), StateError);
    token = QStringLiteral("tok");
    EXPECT_THROW(runTask(hide(kConversation, QString())), StateError) << "nobody signed in to the IM side";
    EXPECT_THROW(runTask(hide(QStringLiteral("other|1|peer"))), StateError) << "another account's conversation";
    // An empty request log shows that these checks come before the list is fetched, not merely
    // before the delete.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Through the queue: a flush while signed out keeps the owed server delete, and the next
// flush with a session carries it out.
TEST_F(HideCoreConversationTest, TheQueueKeepsTheServerDeleteUntilASessionCanDoIt)
{
    test::ManualTime time;
    auto storage = std::make_shared<MemorySecureStorage>();
    ConvCloudDeleteQueueDeps deps;
    deps.store = createConvCloudDeleteStore(storage);
    // The probe reports the conversation as absent from the cloud, which leaves the server delete
    // as the work this test follows.
    deps.probe = [](QString) -> QCoro::Task<std::optional<CloudConversationSnapshot>> { co_return std::nullopt; };
    deps.coreHide = [this](QString id) { return hide(std::move(id)); };
    deps.signedInAccount = [] { return std::optional<QString>(QStringLiteral("me")); };
    deps.clock = &time;
    deps.timers = &time;
    ConvCloudDeleteQueue queue(std::move(deps));
    runTask(queue.enqueue(kConversation, true));

    // The hide now throws inside the flush. The flush itself does not fail; it counts the failure
    // and keeps the entry with coreDone still false.
    token.reset();
    runTask(queue.flush());
    const QList<PendingCloudDelete> waiting = decodeCloudDeleteQueue(storage->values().value(convCloudDeleteQueueKey()));
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_FALSE(waiting[0].coreDone);
    EXPECT_EQ(queue.failureCount(), 1);

    token = QStringLiteral("tok");
    server.on(QStringLiteral("DELETE /api/v1/conversations/5"), FakeReply::ok());
    runTask(queue.flush(true));
    EXPECT_EQ(deletes(), 1);
    EXPECT_TRUE(decodeCloudDeleteQueue(storage->values().value(convCloudDeleteQueueKey())).isEmpty());
}

TEST_F(HideCoreConversationTest, AGoneConversationCountsAsHidden)
{
    // A 404 counts as gone whatever its message says. A 400 counts when the text says the
    // conversation does not exist, in English regardless of case or in Chinese. A 500 must throw,
    // because treating it as done would lose the delete.
    const struct
    {
        FakeReply reply;
        bool fails;
    } cases[] = {
        {FakeReply::json(404, R"({"msg":"x"})"), false},
        {FakeReply::json(400, R"({"msg":"conversation NOT EXIST"})"), false},
        {FakeReply::json(400, R"({"msg":"会话不存在"})"), false},
        {FakeReply::json(500, R"({"msg":"boom"})"), true},
    };
    for (const auto &c : cases) {
        // Row 5 is in the list each time, so the outcome depends only on this reply to the delete
        // request.
        server.on(QStringLiteral("DELETE /api/v1/conversations/5"), c.reply);
        if (c.fails)
            EXPECT_THROW(runTask(hide(kConversation)), CoreException);
        else
            EXPECT_NO_THROW(runTask(hide(kConversation)));
    }
}

} // namespace
} // namespace orvane
