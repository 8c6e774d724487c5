/*
 * Runs SensitiveRuntime from start to stop with a real file store, real requests to a local server
 * and a clock moved by hand. A start loads the list from disk and then runs a cycle: fetch the
 * meta, fetch the words if the meta names another list, verify, store and swap the lexicon. The
 * cycle ends by arming one timer, a day ahead after success or a growing back-off after failure.
 * The tests read the outcome from request counts, the version in force, the files and the time to
 * the next timer.
 */
#include "sensitive/sensitive_runtime.h"
#include "sensitive/sha256_hex.h"

#include "core/async/one_shot.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

const QString kRuntimeMetaRoute = QStringLiteral("GET /api/v1/sensitive/words/meta");
const QString kRuntimeWordsRoute = QStringLiteral("GET /api/v1/sensitive/words");
const QByteArray kRuntimeOldList = "foo\nbar\n";
const QByteArray kRuntimeNewList = "# new\nfoo\nbaz\n";

// The count of 2 fits both lists above, as the first line of the new one is a comment.
SensitiveMeta metaFor(const QByteArray &words)
{
    const QString sha = sha256Hex(words);
    return SensitiveMeta{sha.left(12), 2, QStringLiteral("2024-05-01T00:00:00Z"), sha};
}

QByteArray envelopeFor(const SensitiveMeta &meta)
{
    return "{\"code\":0,\"data\":" + meta.toJson() + '}';
}

class SensitiveRuntimeTest : public ::testing::Test
{
protected:
    // The gate is settled at the end, so answers pass at once. A test that wants to hold the word
    // list assigns a fresh OneShot to wordsGate before the request is made.
    void SetUp() override
    {
        // The real request; a test may hold back the answer of the word list with wordsGate.
        runtime = std::make_unique<SensitiveRuntime>(
            store, time, [this](QUrl uri, QString bearer, QString tag, std::chrono::milliseconds limit) {
                const bool words = !uri.path().endsWith(QLatin1String("/meta"));
                // The gate is copied when the request starts; settling wordsGate later still
                // releases that copy. Meta requests get none.
                return gatedGet(sensitiveGet(uri, bearer, tag, limit, time),
                                words ? std::optional<OneShot>(wordsGate) : std::nullopt);
            });
        wordsGate.settle();
    }
    // Releases an answer that a failed test may still hold back, then waits for the fetch to end,
    // because running requests use members of the fixture.
    void TearDown() override
    {
        wordsGate.settle();
        EXPECT_TRUE(test::spinUntil([&] { return !runtime->busy(); }));
    }

    // Static and with parameters by value, so the coroutine keeps its own gate and does not reach
    // into the fixture. The answer is awaited first: the server has counted the request while the
    // runtime still waits for it.
    static QCoro::Task<SensitiveHttpResult> gatedGet(QCoro::Task<SensitiveHttpResult> get, std::optional<OneShot> gate)
    {
        SensitiveHttpResult result = co_await std::move(get);
        if (gate)
            co_await gate->wait();
        co_return result;
    }

    // Both routes are built from the same bytes, so the digest in the meta fits the list.
    void serve(const QByteArray &words)
    {
        server.on(kRuntimeMetaRoute, test::FakeReply::json(200, envelopeFor(metaFor(words))));
        server.on(kRuntimeWordsRoute, test::FakeReply{200, words, {}});
    }
    // Adds a slash to the base address where other tests pass it without one; both forms must
    // reach the same routes.
    void start() { test::runTask(runtime->start(QStringLiteral("tok"), server.baseUrl() + '/')); }
    // Moves time to the next cycle and waits for it to end.
    void advanceToNextCycle(std::chrono::milliseconds by)
    {
        // Taken before the time moves, so that the new cycle's request cannot be missed.
        const int before = metaRequests();
        time.advance(by);
        // Not being busy is also true before the cycle begins, so a new meta request must be seen
        // as well.
        ASSERT_TRUE(test::spinUntil([&] { return metaRequests() > before && !runtime->busy(); }));
    }
    int metaRequests() const { return server.count(kRuntimeMetaRoute); }
    int wordsRequests() const { return server.count(kRuntimeWordsRoute); }
    QString version() const { return runtime->lexicon() ? runtime->lexicon()->version() : QString(); }
    // The time left until the nearest timer in whole seconds, or 0 if none is armed.
    std::chrono::seconds nextCycle() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(time.nextDueIn().value_or(0ms));
    }

    QTemporaryDir dir;
    SensitiveFileStore store{dir.path() + QStringLiteral("/orvane_sensitive")};
    test::ManualTime time;
    test::FakeServer server;
    OneShot wordsGate;
    // Declared last and so destroyed first, while the store, clock and server it uses still exist.
    std::unique_ptr<SensitiveRuntime> runtime;
};

TEST_F(SensitiveRuntimeTest, StartHydratesFromDiskBeforeTheFetchAnswers)
{
    store.commit(kRuntimeOldList, metaFor(kRuntimeOldList));
    // No answer comes, so a version seen after the request can only stem from the disk.
    server.on(kRuntimeMetaRoute, test::FakeReply::never());
    test::Started<void> started(runtime->start(QStringLiteral("tok"), server.baseUrl()));
    ASSERT_TRUE(test::spinUntil([&] { return metaRequests() == 1; }));
    EXPECT_EQ(version(), metaFor(kRuntimeOldList).version);
    // The list has bar in lower case: the match ignores case and finds the word inside a longer
    // text.
    EXPECT_TRUE(runtime->lexicon()->contains(QStringLiteral("xxBARxx")));
    EXPECT_EQ(server.last().header("if-none-match"), '"' + metaFor(kRuntimeOldList).sha256.toLatin1() + '"');

    // The timeout counts as one failure but leaves the loaded list in force, so no text passes
    // unchecked and failOpenCount stays 0.
    time.advance(SensitiveRuntime::kFetchLimit);
    ASSERT_TRUE(started.waitDone());
    EXPECT_EQ(runtime->failures(), 1);
    EXPECT_EQ(version(), metaFor(kRuntimeOldList).version);
    EXPECT_EQ(runtime->failOpenCount(), 0);
}

TEST_F(SensitiveRuntimeTest, ADamagedPairOnDiskFallsBackToThePreviousOne)
{
    store.commit(kRuntimeOldList, metaFor(kRuntimeOldList));
    store.commit(kRuntimeNewList, metaFor(kRuntimeNewList));
    QFile words(store.folder() + QStringLiteral("/words.txt"));
    // The appended line breaks the digest of the current pair, while the old list is intact as the
    // previous one.
    ASSERT_TRUE(words.open(QIODevice::Append));
    words.write("tampered\n");
    words.close();
    // With 304 nothing is downloaded, so the version below must come from the fallback.
    server.on(kRuntimeMetaRoute, test::FakeReply{304, {}, {}});
    start();
    EXPECT_EQ(version(), metaFor(kRuntimeOldList).version);
    EXPECT_EQ(runtime->sha256(), metaFor(kRuntimeOldList).sha256);
}

TEST_F(SensitiveRuntimeTest, FailuresBackOffAndOneSuccessResetsTheSchedule)
{
    server.on(kRuntimeMetaRoute, test::FakeReply::json(500, "{}"));
    start();
    EXPECT_FALSE(runtime->lexicon());
    EXPECT_EQ(runtime->failOpenCount(), 1); // no lexicon after the start: texts pass
    EXPECT_EQ(nextCycle(), 60s);
    // The failed start was the first failure and gave 60s. Four more follow, five in all, and the
    // delay stays at 3600s once it gets there.
    for (const auto expected : {300s, 900s, 3600s, 3600s}) {
        advanceToNextCycle(nextCycle());
        EXPECT_EQ(nextCycle(), expected);
    }
    EXPECT_EQ(runtime->failures(), 5);

    serve(kRuntimeOldList);
    advanceToNextCycle(3600s);
    EXPECT_EQ(runtime->failures(), 0);
    EXPECT_EQ(version(), metaFor(kRuntimeOldList).version);
    EXPECT_EQ(nextCycle(), 86400s);
    // The daily timer has taken the place of the back-off timer and does not run beside it.
    EXPECT_EQ(time.activeTimers(), 1);
}

TEST_F(SensitiveRuntimeTest, ARefusedMetaAnswerIsAFailure)
{
    SensitiveMeta meta = metaFor(kRuntimeOldList);
    // Still the start of the digest, but 13 characters where 12 are required, so the words are not
    // even requested.
    meta.version = meta.sha256.left(13);
    server.on(kRuntimeMetaRoute, test::FakeReply::json(200, envelopeFor(meta)));
    server.on(kRuntimeWordsRoute, test::FakeReply{200, kRuntimeOldList, {}});
    start();
    EXPECT_EQ(wordsRequests(), 0);
    EXPECT_EQ(runtime->failures(), 1);
    EXPECT_EQ(nextCycle(), 60s);
}

TEST_F(SensitiveRuntimeTest, AListThatDoesNotMatchItsDigestWritesNothing)
{
    // The meta describes the old list while the server delivers the new one.
    server.on(kRuntimeMetaRoute, test::FakeReply::json(200, envelopeFor(metaFor(kRuntimeOldList))));
    server.on(kRuntimeWordsRoute, test::FakeReply{200, kRuntimeNewList, {}});
    start();
    EXPECT_EQ(wordsRequests(), 1);
    EXPECT_EQ(runtime->failures(), 1);
    EXPECT_FALSE(runtime->lexicon());
    // Hidden and system files are listed too, so a leftover of an abandoned write would show.
    EXPECT_TRUE(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

TEST_F(SensitiveRuntimeTest, TheListInForceIsNotDownloadedAgain)
{
    serve(kRuntimeOldList);
    start();
    EXPECT_EQ(wordsRequests(), 1);
    ASSERT_EQ(version(), metaFor(kRuntimeOldList).version);
    EXPECT_EQ(store.load()->bytes, kRuntimeOldList);
    EXPECT_EQ(nextCycle(), 86400s);

    // The server answers 200 with the same meta again, not 304, so it is the runtime's own
    // comparison that saves the download.
    advanceToNextCycle(86400s);
    EXPECT_EQ(wordsRequests(), 1);
    EXPECT_EQ(runtime->failures(), 0);
    EXPECT_EQ(nextCycle(), 86400s);
}

TEST_F(SensitiveRuntimeTest, NotModifiedIsSuccessWithoutChange)
{
    server.on(kRuntimeMetaRoute, test::FakeReply{304, {}, {}});
    start();
    EXPECT_EQ(wordsRequests(), 0);
    EXPECT_EQ(runtime->failures(), 0);
    EXPECT_EQ(nextCycle(), 86400s);

    // Now the meta names a list but the request for the words gets 304. That is a success as well,
    // with nothing to store and no lexicon to set.
    server.on(kRuntimeMetaRoute, test::FakeReply::json(200, envelopeFor(metaFor(kRuntimeOldList))));
    server.on(kRuntimeWordsRoute, test::FakeReply{304, {}, {}});
    advanceToNextCycle(86400s);
    EXPECT_EQ(wordsRequests(), 1);
    EXPECT_EQ(runtime->failures(), 0);
    EXPECT_FALSE(runtime->lexicon());
    EXPECT_FALSE(store.load());
    EXPECT_EQ(nextCycle(), 86400s);
}

TEST_F(SensitiveRuntimeTest, APushRunsACycleOnlyWhenItCanChangeSomething)
{
    EXPECT_FALSE(test::runTask(runtime->refreshNow(std::nullopt))); // not started
    serve(kRuntimeOldList);
    start();
    const QString inForce = metaFor(kRuntimeOldList).version;
    // The pushed version is compared without surrounding spaces and letter case, so this is the
    // list in force and no request goes out.
    EXPECT_FALSE(test::runTask(runtime->refreshNow(QStringLiteral(" ") + inForce.toUpper() + QStringLiteral(" "))));
    EXPECT_EQ(metaRequests(), 1);
    // A different version starts a cycle even though the server still has the old list, and a push
    // without a version does so too: with the start that makes 3 meta requests.
    EXPECT_TRUE(test::runTask(runtime->refreshNow(metaFor(kRuntimeNewList).version)));
    EXPECT_TRUE(test::runTask(runtime->refreshNow(std::nullopt)));
    EXPECT_EQ(metaRequests(), 3);

    // While a fetch runs, neither a push nor anything else starts a second one or a timer.
    server.on(kRuntimeMetaRoute, test::FakeReply::never());
    test::Started<bool> running(runtime->refreshNow(std::nullopt));
    ASSERT_TRUE(test::spinUntil([&] { return metaRequests() == 4; }));
    // Returns false at once, without waiting for the fetch that hangs.
    EXPECT_FALSE(test::runTask(runtime->refreshNow(std::nullopt)));
    time.advance(SensitiveRuntime::kFetchLimit);
    ASSERT_TRUE(running.waitDone());
    EXPECT_EQ(metaRequests(), 4);
    EXPECT_EQ(time.activeTimers(), 1);
    // The timeout was the first failure since the last success, so the back-off begins at 60s.
    EXPECT_EQ(nextCycle(), 60s);

    // While a back-off waits.
    EXPECT_FALSE(test::runTask(runtime->refreshNow(std::nullopt)));
    EXPECT_EQ(metaRequests(), 4);
}

TEST_F(SensitiveRuntimeTest, StopDuringAFetchKeepsTheOldLexiconAndArmsNothing)
{
    store.commit(kRuntimeOldList, metaFor(kRuntimeOldList));
    serve(kRuntimeNewList);
    // A new, unsettled gate holds the word list back, so the stop falls between the server's
    // answer and its use.
    wordsGate = OneShot();
    test::Started<void> started(runtime->start(QStringLiteral("tok"), server.baseUrl()));
    ASSERT_TRUE(test::spinUntil([&] { return wordsRequests() == 1; }));
    runtime->stop();
    // The new list arrives after the stop and must be dropped, in memory as well as on disk.
    wordsGate.settle();
    ASSERT_TRUE(started.waitDone());
    ASSERT_TRUE(test::spinUntil([&] { return !runtime->busy(); }));
    EXPECT_EQ(version(), metaFor(kRuntimeOldList).version);
    EXPECT_EQ(store.load()->bytes, kRuntimeOldList);
    // The cycle that ends after the stop must not arm the next one.
    EXPECT_EQ(time.activeTimers(), 0);
    EXPECT_FALSE(test::runTask(runtime->refreshNow(std::nullopt))); // stopped
}

// A sign-out and a new sign-in while the old session's fetch still runs: the new session
// gets its cycle once that fetch ends, not only at the next push.
TEST_F(SensitiveRuntimeTest, ARestartDuringAFetchRunsTheNewSessionsCycleAfterIt)
{
    serve(kRuntimeOldList);
    wordsGate = OneShot();
    test::Started<void> first(runtime->start(QStringLiteral("old"), server.baseUrl()));
    ASSERT_TRUE(test::spinUntil([&] { return wordsRequests() == 1; }));
    runtime->stop();
    // This start returns while the old fetch is still held, and the unchanged count below shows
    // that no second fetch runs beside it.
    start();
    EXPECT_EQ(metaRequests(), 1);
    // The new session's word request takes the same gate, now settled, and passes straight
    // through.
    wordsGate.settle();
    ASSERT_TRUE(test::spinUntil([&] { return metaRequests() == 2 && !runtime->busy(); }));
    // The second cycle must use the token of the new session, not the old one it waited for.
    EXPECT_EQ(server.last().header("authorization"), "Bearer tok");
    EXPECT_EQ(version(), metaFor(kRuntimeOldList).version);
    // The old session's cycle has left no timer of its own.
    EXPECT_EQ(time.activeTimers(), 1);
    EXPECT_EQ(nextCycle(), 86400s);
}

} // namespace
} // namespace orvane
