// What a reply may cost the program: its body is counted as it unpacks against one limit per
// request, and its head has a bounded number of lines, each read once.
#include "core/transport/core_exception.h"
#include "core/transport/core_transport.h"
#include "core/transport/http1_client.h"
#include "core/transport/http1_head.h"
#include "core/transport/http_inflate.h"
#include "core/transport/public_download.h"
#include "core/transport/reply_body_limit.h"

#include "fake_server.h"
#include "gzip_bytes.h"
#include "peak_memory.h"
#include "raw_server.h"
#include "run_task.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;
using test::runTask;

constexpr qint64 kMiB = 1024 * 1024;

// Half a mebibyte of gzip that unpacks to 512 MiB of zeros, made once.
const QByteArray &gzipBomb()
{
    static const QByteArray bomb = test::gzipRepeated('\0', 512 * kMiB);
    return bomb;
}

FakeReply gzipReply(QByteArray packed, const QByteArray &type)
{
    FakeReply reply;
    reply.body = std::move(packed);
    reply.headers = {{"content-type", type}, {"content-encoding", "gzip"}};
    return reply;
}

TEST(ReplyBodyLimit, UnpackingStopsAStepPastTheRoom)
{
    ASSERT_LT(gzipBomb().size(), kMiB);
    for (const qint64 room : {qint64(0), 5 * kMiB, kMaxReplyBodyBytes}) {
        SCOPED_TRACE(room);
        HttpInflate inflate;
        QByteArray out;
        EXPECT_EQ(inflate.feed(gzipBomb(), out, room), HttpInflate::Fed::PastRoom);
        EXPECT_GT(out.size(), room);
        EXPECT_LE(out.size(), room + HttpInflate::kStepBytes);
        EXPECT_EQ(inflate.feed("more", out), HttpInflate::Fed::Broken) << "a stopped stream takes nothing more";
    }
}

// Step by step, a reader holds one step at a time and gets the same bytes.
TEST(ReplyBodyLimit, UnpackingGoesStepByStep)
{
    const QByteArray plain = QByteArray(3 * kMiB + 5, 'a') + QByteArray(kMiB, 'b');
    const QByteArray packed = test::gzipOf(plain);
    HttpInflate inflate;
    QByteArray all;
    int steps = 0;
    QByteArray out;
    EXPECT_EQ(inflate.feed(packed, out, 5 * kMiB, kMiB), HttpInflate::Fed::Unpacked);
    do {
        ++steps;
        EXPECT_LE(out.size(), kMiB + HttpInflate::kStepBytes);
        all += out;
        out.clear();
    } while (inflate.pending() && inflate.feed({}, out, 5 * kMiB - all.size(), kMiB) == HttpInflate::Fed::Unpacked);
    EXPECT_TRUE(all == plain);
    EXPECT_GE(steps, 4);
    EXPECT_TRUE(inflate.ended());
}

// The same half mebibyte as an API call (32 MiB for a whole reply) and as a download (its own
// cap): each fails as too large, and memory never comes near what the body unpacks to.
TEST(ReplyBodyLimit, ACompressedBodyPastItsLimitFailsAsTooLarge)
{
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/bomb"), gzipReply(gzipBomb(), "application/json"));
    server.on(QStringLiteral("GET /files/bomb"), gzipReply(gzipBomb(), "application/octet-stream"));
    const qint64 cap = 8 * kMiB;
    const struct
    {
        const char *name;
        std::function<void()> call;
        qint64 limit;
    } cases[] = {
        {"API call",
         [&] {
             CoreTransport transport(server.baseUrl());
             try {
                 runTask(transport.jsonAny(JsonRequest{QStringLiteral("GET"), QStringLiteral("/api/v1/bomb"),
                                                       std::nullopt, std::nullopt, {}, {}}),
                         std::chrono::seconds(60));
                 ADD_FAILURE() << "the call did not fail";
             } catch (const CoreException &e) {
                 EXPECT_EQ(e.cause(), CoreException::Cause::TooLarge) << e.message().toStdString();
             }
         },
         kMaxReplyBodyBytes},
        {"download",
         [&] {
             PublicDownloadOptions options;
             options.maxBytes = cap;
             try {
                 runTask(readPublicBytes(server.baseUrl() + QStringLiteral("/files/bomb"), options),
                         std::chrono::seconds(60));
                 ADD_FAILURE() << "the download did not fail";
             } catch (const CoreException &e) {
                 EXPECT_EQ(e.status(), 413) << e.message().toStdString();
             }
         },
         cap},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 grewKiB = test::peakResidentGrowthKiB(c.call);
        // Held at most once with the growth of its buffer, never the 512 MiB.
        if (grewKiB >= 0 && test::kResidentPeakIsHeldMemory)
            EXPECT_LT(grewKiB, (3 * c.limit + 64 * kMiB) / 1024);
    }
}

TEST(ReplyBodyLimit, ACompressedApiReplyJustUnderTheLimitArrives)
{
    const QByteArray pad(31 * kMiB, 'x');
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/large"),
              gzipReply(test::gzipOf(R"({"code":0,"data":{"pad":")" + pad + R"(","n":7}})"), "application/json"));
    CoreTransport transport(server.baseUrl());
    const Json data = runTask(transport.jsonAny(JsonRequest{QStringLiteral("GET"), QStringLiteral("/api/v1/large"),
                                                            std::nullopt, std::nullopt, {}, {}}),
                              std::chrono::seconds(60));
    EXPECT_EQ(data.value("n", 0), 7);
    EXPECT_EQ(data.value("pad", std::string()).size(), std::size_t(pad.size()));
}

QByteArray threeLetterName(int i)
{
    const char name[] = {char('a' + i / 676 % 26), char('a' + i / 26 % 26), char('a' + i % 26)};
    return QByteArray(name, 3);
}

// A head of many distinct names cost time quadratic in their number; past the line limit it
// is refused at once, and up to it every header is kept.
TEST(ReplyHead, HeaderLinesAreBoundedAndEachKept)
{
    const struct
    {
        int names;
        bool kept;
    } cases[] = {{kHttp1MaxHeaderLines, true}, {8757, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        // Three-letter names: 8,757 of them make a head of 60 KB, inside the head's size limit.
        QList<QByteArray> headers{"Content-Length: 2"};
        for (int i = 1; i < c.names; ++i)
            headers.append(threeLetterName(i) + ":v");
        test::RawServer server;
        server.answer(test::RawServer::reply("HTTP/1.1 200 OK", headers, "ok"));
        Http1Client client;
        std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(server.baseUrl() + "/x"))));
        ASSERT_TRUE(test::spinUntil([&] { return reply->isFinished(); }));
        if (c.kept) {
            EXPECT_EQ(reply->error(), QNetworkReply::NoError);
            EXPECT_EQ(reply->rawHeaderList().size(), c.names);
            EXPECT_EQ(reply->rawHeader(threeLetterName(c.names - 1)), "v");
            EXPECT_EQ(reply->readAll(), "ok");
        } else {
            EXPECT_EQ(reply->error(), QNetworkReply::ProtocolFailure);
        }
    }
}

} // namespace
} // namespace orvane
