// The program's own HTTP/1.1 client behaves as Qt's did where callers rely on it: redirects by
// the client's policy, statuses and errors, request bodies with their progress.
#include "core/transport/http1_client.h"

#include "fake_server.h"
#include "run_task.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>
#include <memory>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;

FakeReply http1RedirectTo(int status, const QString &location)
{
    FakeReply reply;
    reply.status = status;
    reply.headers = {{"location", location.toUtf8()}};
    return reply;
}

// Waits for the reply to finish and hands it over.
std::unique_ptr<QNetworkReply> http1Finished(QNetworkReply *reply)
{
    // An EXPECT rather than an ASSERT, because ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(test::spinUntil([&] { return reply->isFinished(); }));
    // The caller now owns the reply. Both tests declare their client first, so the reply is
    // destroyed before it.
    return std::unique_ptr<QNetworkReply>(reply);
}

TEST(Http1Client, RedirectsFollowThePolicyAndAuthorizationStaysWithItsOrigin)
{
    // Two servers give two origins, which the policies and the Authorization check need.
    FakeServer origin;
    FakeServer elsewhere;
    origin.on(QStringLiteral("* /new"), FakeReply::ok("1"));
    elsewhere.on(QStringLiteral("* /there"), FakeReply::ok("2"));
    origin.on(QStringLiteral("* /near"), http1RedirectTo(302, QStringLiteral("/new")));
    // The address is absolute because it leads to the other server; the other two redirects give
    // only a path.
    origin.on(QStringLiteral("* /far"), http1RedirectTo(307, elsewhere.baseUrl() + QStringLiteral("/there")));
    origin.on(QStringLiteral("* /seeother"), http1RedirectTo(303, QStringLiteral("/new")));
    using Policy = QNetworkRequest::RedirectPolicy;
    // Each row starts at the origin server. In the second, a 307 to the other server is not
    // followed under the same-origin policy, so the caller gets the 307 itself. In the third it is
    // followed: the POST stays a POST but arrives without Authorization. In the fourth, a 303
    // turns the POST into a GET on the same origin, which keeps the header.
    const struct
    {
        const char *name;
        Policy policy;
        QByteArray method;
        const char *path;
        int status;            // of the reply the caller sees
        FakeServer *landed;    // where the last request went
        QByteArray method2;    // its method
        bool authorization;    // whether it carried the Authorization header
    } cases[] = {
        {"same origin, near", Policy::SameOriginRedirectPolicy, "GET", "/near", 200, &origin, "GET", true},
        {"same origin, far", Policy::SameOriginRedirectPolicy, "GET", "/far", 307, &origin, "GET", true},
        {"no less safe, far", Policy::NoLessSafeRedirectPolicy, "POST", "/far", 200, &elsewhere, "POST", false},
        {"see other after a post", Policy::NoLessSafeRedirectPolicy, "POST", "/seeother", 200, &origin, "GET", true},
        {"manual", Policy::ManualRedirectPolicy, "GET", "/near", 302, &origin, "GET", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Http1Client client;
        client.setRedirectPolicy(c.policy);
        QNetworkRequest request(QUrl(origin.baseUrl() + QLatin1String(c.path)));
        request.setRawHeader("Authorization", "Bearer secret");
        request.setRawHeader("Content-Type", "application/json");
        auto reply = http1Finished(c.method == "POST" ? client.post(request, QByteArray("{}")) : client.get(request));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status);
        // A redirect that was not followed is no error either: the 307 and 302 rows expect NoError
        // too.
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        const test::RecordedRequest &last = c.landed->last();
        EXPECT_EQ(last.method, c.method2);
        // The 307 sends "{}" again to the new address, while the GET after the 303 must have
        // dropped it.
        EXPECT_EQ(last.body, c.method2 == "POST" ? QByteArray("{}") : QByteArray());
        EXPECT_EQ(!last.header("authorization").isEmpty(), c.authorization);
        // After a followed redirect the reply's URL is the final one. Otherwise the caller needs
        // the target attribute to go on by itself.
        if (c.status == 200)
            EXPECT_EQ(reply->url().path(), c.landed == &origin ? QStringLiteral("/new") : QStringLiteral("/there"));
        else
            EXPECT_TRUE(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().isValid());
    }
}

TEST(Http1Client, ABodyGoesOutWithItsProgressAndAFailedStatusKeepsItsBody)
{
    FakeServer server;
    server.on(QStringLiteral("POST /up"), FakeReply::json(404, R"({"msg":"gone"})"));
    Http1Client client;
    // 3 MiB is 3,145,728 bytes, the figure that both the total and the last progress report must
    // reach.
    const QByteArray body(3 * 1024 * 1024, 'x');
    QNetworkReply *raw = client.post(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/up"))), body);
    qint64 lastSent = 0;
    bool sent = false;
    // Connected before the event loop runs again in http1Finished. The lambdas hold references to
    // locals declared ahead of the owning reply, so those outlive it.
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, body.size());
        // Progress may repeat a value but must not go back.
        EXPECT_GE(done, lastSent);
        lastSent = done;
    });
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [&] { sent = true; });
    auto reply = http1Finished(raw);
    EXPECT_EQ(lastSent, body.size());
    EXPECT_TRUE(sent);
    EXPECT_EQ(server.last().body, body);
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    // The 404 sets an error, yet the body sent with it can still be read below.
    EXPECT_EQ(reply->error(), QNetworkReply::ContentNotFoundError);
    EXPECT_EQ(reply->readAll(), R"({"msg":"gone"})");
}

} // namespace
} // namespace orvane
