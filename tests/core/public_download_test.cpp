/*
 * Exercises readPublicBytes, which fetches a public address into memory, against local servers.
 * Redirect targets pass a rule given in the options; the tests swap in one that accepts the
 * loopback address, and check the program's own rule separately. Complete replies come from
 * FakeServer, deliberately broken ones from RawServer, and ManualTime drives the timeout test
 * without real waiting. Failures arrive as CoreException, which downloadFailure catches and
 * returns so that status, message and cause can be checked.
 */
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/public_download.h"

#include "fake_server.h"
#include "manual_time.h"
#include "raw_server.h"
#include "run_task.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// The loopback servers stand in for the allowed files host.
bool downloadLoopbackOnly(const QUrl &url) { return url.scheme() == QStringLiteral("http") && url.host() == QStringLiteral("127.0.0.1"); }

// The body is taken by value and moved in, so a caller can go on changing its own QByteArray
// without touching the registered reply.
FakeReply downloadBytesReply(int status, QByteArray body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = {{"content-type", "application/octet-stream"}};
    return reply;
}

// The location may be relative or absolute; the tests use both forms.
FakeReply downloadRedirectTo(const QString &location)
{
    FakeReply reply;
    reply.status = 302;
    reply.headers = {{"Location", location.toUtf8()}};
    return reply;
}

// Expects the download to fail and returns its exception. If it succeeds, the test is marked
// failed and a status of -1 comes back, which matches none of the statuses the callers expect.
// Leaving out the options applies the program's own redirect rule.
CoreException downloadFailure(const QString &url, PublicDownloadOptions options = {})
{
    try {
        runTask(readPublicBytes(url, std::move(options)), std::chrono::seconds(30));
    } catch (const CoreException &e) {
        return e;
    }
    ADD_FAILURE() << "the download did not fail";
    return CoreException(-1, {});
}

class PublicDownload : public ::testing::Test
{
protected:
    QString url(const char *path) const { return server.baseUrl() + QString::fromLatin1(path); }
    // The null pointer means no injected clock, so these downloads run on real time; the second
    // member replaces the redirect rule.
    PublicDownloadOptions loopback() const { return PublicDownloadOptions{nullptr, &downloadLoopbackOnly}; }

    test::FakeServer server;
};

TEST_F(PublicDownload, TheCapIsOneHundredMebibytes)
{
    EXPECT_EQ(PublicDownloadOptions{}.maxBytes, 100 * 1024 * 1024);
    // The cap works the same at any size; a small one keeps the test quick.
    PublicDownloadOptions options = loopback();
    // The result, 3145745 bytes, is odd, so the body cannot end on the edge of an even-sized read
    // block.
    options.maxBytes = 3 * 1024 * 1024 + 17;
    QByteArray body(options.maxBytes, 'a');
    // The marked first and last bytes expose data lost or swapped at the ends, which a body of
    // equal letters would hide.
    body[0] = 'x';
    body[body.size() - 1] = 'z';
    server.on(QStringLiteral("GET /files/exact"), downloadBytesReply(200, body));
    QByteArray read = runTask(readPublicBytes(url("/files/exact"), options), std::chrono::seconds(30));
    EXPECT_EQ(read.size(), options.maxBytes);
    // EXPECT_EQ would print both bodies, megabytes of text, on a mismatch.
    EXPECT_TRUE(read == body);
    read.clear();

    // One byte above the cap is enough to fail. The server answers 200, so the 413 is set by the
    // client and does not come from the wire.
    body.append('!');
    server.on(QStringLiteral("GET /files/over"), downloadBytesReply(200, body));
    body.clear();
    const CoreException tooLarge = downloadFailure(url("/files/over"), options);
    EXPECT_EQ(tooLarge.status(), 413);
    EXPECT_EQ(tooLarge.message(), QStringLiteral("文件过大"));
}

TEST_F(PublicDownload, StatusIsCheckedAfterTheBody)
{
    server.on(QStringLiteral("GET /files/gone"), downloadBytesReply(404, "not here"));
    const CoreException gone = downloadFailure(url("/files/gone"), loopback());
    EXPECT_EQ(gone.status(), 404);
    EXPECT_EQ(gone.message(), QStringLiteral("读取文件失败"));
    EXPECT_TRUE(server.last().header("authorization").isEmpty()); // no headers of ours
}

TEST_F(PublicDownload, RedirectsAreFollowedOnlyToAllowedAddresses)
{
    test::FakeServer elsewhere;
    elsewhere.on(QStringLiteral("GET /files/a"), downloadBytesReply(200, "stolen"));
    server.on(QStringLiteral("GET /files/moved"), downloadRedirectTo(QStringLiteral("/files/here")));
    server.on(QStringLiteral("GET /files/here"), downloadBytesReply(200, "hello"));
    server.on(QStringLiteral("GET /files/away"),
              downloadRedirectTo(QStringLiteral("http://localhost:%1/files/a").arg(elsewhere.port())));

    EXPECT_EQ(runTask(readPublicBytes(url("/files/moved"), loopback())), QByteArray("hello"));

    const CoreException away = downloadFailure(url("/files/away"), loopback());
    // A refused hop is reported with the redirect's own status.
    EXPECT_EQ(away.status(), 302);
    EXPECT_EQ(away.message(), QStringLiteral("读取文件失败"));
    EXPECT_EQ(elsewhere.requests().size(), 0);

    // The program's own rule takes only https to the brand's hosts, so not even this hop.
    const int before = server.count(QStringLiteral("GET /files/here"));
    // The first address is plain http to loopback and is still requested: the rule judges the
    // targets of redirects, not the address the caller passed. The count was taken beforehand
    // because the successful download above already fetched /files/here once.
    EXPECT_EQ(downloadFailure(url("/files/moved")).status(), 302);
    EXPECT_EQ(server.count(QStringLiteral("GET /files/here")), before);
}

TEST_F(PublicDownload, EndlessRedirectsEnd)
{
    server.on(QStringLiteral("GET /files/loop"), downloadRedirectTo(QStringLiteral("/files/loop")));
    EXPECT_EQ(downloadFailure(url("/files/loop"), loopback()).status(), 302);
    // Six requests are the first one plus at most five followed redirects; after that the last 302
    // becomes the failure.
    EXPECT_LE(server.count(QStringLiteral("GET /files/loop")), 6);
}

TEST(PublicRedirectRule, HttpsToTheBrandHostsOnly)
{
    // Subdomains of the brand host pass at more than one level, but the match must stop at a dot:
    // "evilorvane.example" ends in the same letters and is refused.
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://orvane.example/files/a.png", true},
        {"https://cdn.files.orvane.example/files/a.png", true},
        {"http://orvane.example/files/a.png", false},
        {"https://evilorvane.example/files/a.png", false},
        {"https://127.0.0.1/files/a.png", false},
        {"ftp://orvane.example/a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(publicRedirectAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST_F(PublicDownload, AddressesThatAreNotHttpFailWithoutARequest)
{
    // A local file, free text and a relative path must each fail with status 0 and a message to
    // show.
    for (const char *bad : {"file:///etc/hostname", "not an address", "/files/relative"}) {
        const CoreException e = downloadFailure(QString::fromLatin1(bad), loopback());
        EXPECT_EQ(e.status(), 0) << bad;
        EXPECT_FALSE(e.message().isEmpty()) << bad;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PublicDownload, AnUnansweredDownloadEndsOnTheInjectedTimers)
{
    // Declared before the running download, and so destroyed after it, because the options hold a
    // bare pointer to this clock.
    test::ManualTime time;
    server.on(QStringLiteral("GET /files/slow"), FakeReply::never());
    test::Started<QByteArray> started(readPublicBytes(url("/files/slow"), PublicDownloadOptions{&time, &downloadLoopbackOnly}));
    time.advance(std::chrono::seconds(10)); // spent connecting: Qt has not had a turn yet
    // Once the request is out, the limit is the reply head's 60 s, not the connection's 30 s.
    ASSERT_TRUE(test::spinUntil(
        [&] { return server.requests().size() == 1 && time.nextDueIn() == std::chrono::seconds(60); }));
    // The step to 59.999 s must leave the download running; the 2 ms after it reach 60.001 s and
    // pass the limit.
    time.advance(std::chrono::milliseconds(59'999));
    EXPECT_FALSE(started.done());
    time.advance(std::chrono::milliseconds(2));
    ASSERT_TRUE(started.waitDone());
    ASSERT_TRUE(started.error());
    try {
        std::rethrow_exception(started.error());
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(e.cause(), CoreException::Cause::Transport);
        // The timeout must not carry the text used for a silent core, since this download talks to
        // a file host; the user sees the general network message.
        EXPECT_NE(e.message(), QStringLiteral("core 无响应"));
        EXPECT_EQ(presentError(e), kNetworkUnavailableText);
    }
}

// Only a body that arrived whole is handed back, every time: whether the close is noticed
// before or after the last bytes were read must not matter.
TEST(PublicDownloadReply, ABodyCutShortIsATransportFailure)
{
    // Three ways to fall short: 1000 bytes announced but 7 sent, a full length whose content is
    // not gzip, and a chunked body without the closing zero-length chunk. All three start with a
    // 200, so the status alone would look like success.
    const QByteArray replies[] = {
        test::RawServer::reply("HTTP/1.1 200 OK", {"Content-Length: 1000"}, "7 bytes"),
        test::RawServer::reply("HTTP/1.1 200 OK", {"Content-Encoding: gzip", "Content-Length: 7"}, "not gz!"),
        test::RawServer::reply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, "7\r\n7 bytes\r\n"),
    };
    for (const QByteArray &raw : replies) {
        test::RawServer server;
        server.answer(raw);
        // The order in which the close and the last bytes are noticed varies from run to run, so a
        // single pass could miss the bad order.
        for (int run = 0; run < 50; ++run) {
            const CoreException e = downloadFailure(server.baseUrl() + QStringLiteral("/files/a"),
                                                    PublicDownloadOptions{nullptr, &downloadLoopbackOnly});
            EXPECT_EQ(e.status(), 0) << raw.constData();
            EXPECT_EQ(e.cause(), CoreException::Cause::Transport) << e.message().toStdString();
        }
    }
}

} // namespace
} // namespace orvane
