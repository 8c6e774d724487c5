/*
 * Runs sensitiveGet against local servers and checks the headers it sends and how it reports an
 * answer. A full answer comes back with its HTTP status and body; a refused header value, a cut
 * reply, an oversized list or a timeout comes back as status 0, not as an exception. Timeouts run
 * on the injected ManualTime, so they pass without real waiting, and RawServer supplies replies
 * whose declared length does not match what is sent.
 */
#include "sensitive/sensitive_http.h"

#include "fake_server.h"
#include "gzip_bytes.h"
#include "peak_memory.h"
#include "manual_time.h"
#include "raw_server.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr auto kGetMetaRoute = "GET /api/v1/sensitive/words/meta";

QUrl metaUrl(const QString &base) { return QUrl(base + QStringLiteral("/api/v1/sensitive/words/meta")); }

TEST(SensitiveGetTest, SendsTheTokenAndTheEntityTag)
{
    test::ManualTime time;
    test::FakeServer server;
    server.on(kGetMetaRoute, test::FakeReply{304, {}, {}});
    // The tag is passed bare and must arrive in the double quotes that an entity tag has in HTTP.
    const auto notModified = test::runTask(sensitiveGet(metaUrl(server.baseUrl()), "tok", "abc", 15s, time));
    EXPECT_EQ(notModified.status, 304);
    EXPECT_EQ(server.last().header("authorization"), "Bearer tok");
    EXPECT_EQ(server.last().header("accept"), "*/*");
    EXPECT_EQ(server.last().header("if-none-match"), "\"abc\"");

    server.on(kGetMetaRoute, test::FakeReply{200, "body", {}});
    // Without a tag the header is left out altogether, so the server has no reason to answer 304.
    const auto answered = test::runTask(sensitiveGet(metaUrl(server.baseUrl()), "tok", {}, 15s, time));
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(answered.body, "body");
    EXPECT_FALSE(server.last().header("if-none-match").size());
}

TEST(SensitiveGetTest, RefusesHeaderValuesThatWouldEndTheHeader)
{
    test::ManualTime time;
    test::FakeServer server;
    server.on(kGetMetaRoute, test::FakeReply{200, "body", {}});
    // A line break in the token, a line break in the tag and a NUL in the tag.
    for (const auto &[bearer, tag] : {std::pair{QStringLiteral("tok\r\nx: y"), QString()},
                                      std::pair{QStringLiteral("tok"), QStringLiteral("a\nb")},
                                      std::pair{QStringLiteral("tok"), QStringLiteral("a") + QChar(0) + 'b'}}) {
        const auto result = test::runTask(sensitiveGet(metaUrl(server.baseUrl()), bearer, tag, 15s, time));
        EXPECT_EQ(result.status, 0);
    }
    // The refusal comes before sending: the server has not seen a single request.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST(SensitiveGetTest, AReplyCutShortIsATransportFailure)
{
    test::ManualTime time;
    test::RawServer server;
    // The header promises 300 bytes and 8 follow. The status line said 200, but the result must be
    // 0 with no body, so that half a list is not taken for a whole one.
    server.answer(test::RawServer::reply("HTTP/1.1 200 OK", {"Content-Length: 300"}, "foo\nbar\n"));
    const auto result = test::runTask(sensitiveGet(metaUrl(server.baseUrl()), "tok", {}, 15s, time));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.body.isEmpty());
}

// A list past what may be stored fails while it arrives, packed or not, and is never held.
TEST(SensitiveGetTest, AWordListPastTheStoreLimitFailsBeforeItIsHeld)
{
    constexpr qint64 kListBytes = qint64(100) << 20;
    test::ManualTime time;
    test::FakeServer packed;
    // Packed, the list is small on the wire, so its size shows only while it is being unpacked.
    // The other server declares the full 100 MiB in its header but sends just 64 KiB.
    packed.on(kGetMetaRoute, test::FakeReply{200, test::gzipRepeated('a', kListBytes), {{"content-encoding", "gzip"}}});
    test::RawServer declared;
    declared.answer(test::RawServer::reply("HTTP/1.1 200 OK", {"Content-Length: " + QByteArray::number(kListBytes)},
                                           QByteArray(64 * 1024, 'a')));
    for (const QString &base : {packed.baseUrl(), declared.baseUrl()}) {
        SCOPED_TRACE(base.toStdString());
        // Starts with values that would fail the checks below, so they cannot pass unless the call
        // has set a result.
        SensitiveHttpResult result{200, "x"};
        const qint64 grewKiB = test::peakResidentGrowthKiB(
            [&] { result = test::runTask(sensitiveGet(metaUrl(base), "tok", {}, 15s, time), 60s); });
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.body.isEmpty());
        // The bound of 160 MiB lies below the 200 MiB that list and copy would take. It is checked
        // only where a growth was measured and the peak reflects held memory.
        if (grewKiB >= 0 && test::kResidentPeakIsHeldMemory)
            EXPECT_LT(grewKiB, 160 * 1024); // held, it would be 100 MiB and its copy
    }
}

TEST(SensitiveGetTest, AServerThatSaysNothingTimesOutOnTheInjectedTimers)
{
    test::ManualTime time;
    test::RawServer server;
    server.stayQuiet();
    // Started leaves the request running while the test moves the time; runTask would wait for an
    // end that cannot come yet.
    test::Started<SensitiveHttpResult> get(sensitiveGet(metaUrl(server.baseUrl()), "tok", {}, 15s, time));
    // The wait for the answer counts from Qt's word that the request went out, which reaches
    // this thread after the server has the bytes: the limit is re-armed then, a second on.
    time.advance(1s);
    // The first limit would have 14s left after that second, so 15s shows that it was armed anew.
    ASSERT_TRUE(test::spinUntil([&] { return server.requestCount() == 1 && time.nextDueIn() == 15s; }));
    time.advance(14s);
    // Gives a timeout that came too early the chance to finish the task before done() is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(get.done());
    time.advance(1s);
    ASSERT_TRUE(get.waitDone());
    EXPECT_EQ(get.value()->status, 0);
}

} // namespace
} // namespace orvane
