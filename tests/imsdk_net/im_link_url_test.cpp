// Where the IM WebSocket is: the configured address, or discovery.
#include "fake_server.h"
#include "imsdk_client/net/im_link_url.h"
#include "manual_time.h"
#include "run_task.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace orvane::test {

namespace {

TEST(ImLinkUrlTest, ConfiguredAddressBecomesAWebSocketUrl)
{
    struct Case
    {
        const char *text;
        const char *url; // empty: not usable
    };
    const Case cases[] = {
        {"link.example:443", "wss://link.example:443/im"},
        {" 10.0.0.2:8080 ", "wss://10.0.0.2:8080/im"},
        {"[::1]:9000", "wss://[::1]:9000/im"},
        {"ws://127.0.0.1:8080/im", "ws://127.0.0.1:8080/im"},
        {"wss://link.example/custom/path", "wss://link.example/custom/path"},
        {"link.example", ""},
        {"link.example:0", ""},
        {"link.example:http", ""},
        {"user@link.example:443", ""},
        {"link.example:443/other", ""},
        {"https://link.example:443", ""},
        {"ws://", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> url = imLinkUrlOf(QString::fromUtf8(c.text));
        // The first character tells an expected URL from the empty text that stands for none. The
        // failure message of the second branch may dereference the optional, since it is built
        // when a URL was found after all.
        if (*c.url)
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(c.url));
        else
            EXPECT_FALSE(url) << url->toString().toStdString();
    }
}

// Entries are tried in list order. In the first case the number 42 and "nonsense" are passed over
// and the third entry is taken, although the fourth would also do.
TEST(ImLinkUrlTest, DiscoveryTakesTheFirstUsableEntry)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *url;
    };
    const Case cases[] = {
        {"first usable", R"({"link":[42,"nonsense","ws://127.0.0.1:1/im","wss://b:2/im"]})", "ws://127.0.0.1:1/im"},
        {"host and port", R"({"link":["link.example:443"]})", "wss://link.example:443/im"},
        {"none usable", R"({"link":["http://x/im"]})", ""},
        {"not a list", R"({"link":"ws://a:1/im"})", ""},
        {"not JSON", "<html>", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url = imLinkUrlFromDiscovery(c.body);
        // A missing URL turns into empty text here, so the unusable cases need no branch of their
        // own.
        EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(c.url));
    }
}

class ImLinkResolveTest : public ::testing::Test
{
protected:
    std::optional<QUrl> resolve(const QString &link, const QString &lbs)
    {
        return runTask(resolveImLinkUrl(link, lbs, client, time));
    }

    FakeServer server;
    QNetworkAccessManager client;
    ManualTime time;
};

TEST_F(ImLinkResolveTest, ConfiguredAddressWinsOverDiscovery)
{
    server.on(QStringLiteral("GET /lbs/webconf.jsp"), FakeReply::json(200, R"({"link":["ws://127.0.0.1:2/im"]})"));
    const QString lbs = server.baseUrl() + QStringLiteral("/lbs/webconf.jsp");

    EXPECT_EQ(resolve(QStringLiteral("link.example:443"), lbs), QUrl(QStringLiteral("wss://link.example:443/im")));
    // Checked before the next resolve, which does send a request: a configured address must not
    // touch discovery at all.
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(resolve(QString(), lbs), QUrl(QStringLiteral("ws://127.0.0.1:2/im")));
    EXPECT_EQ(server.last().header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
}

TEST_F(ImLinkResolveTest, FailedDiscoveryGivesNone)
{
    // The body holds a usable entry, so the 500 status alone has to make this fail.
    server.on(QStringLiteral("GET /down"), FakeReply::json(500, R"({"link":["ws://127.0.0.1:2/im"]})"));
    server.on(QStringLiteral("GET /hangs"), FakeReply::never());
    EXPECT_FALSE(resolve(QString(), server.baseUrl() + QStringLiteral("/down")));
    EXPECT_FALSE(resolve(QString(), QStringLiteral("file:///etc/hosts")));
    EXPECT_FALSE(resolve(QString(), QString()));

    Started<std::optional<QUrl>> hanging(resolveImLinkUrl(QString(), server.baseUrl() + QStringLiteral("/hangs"), client, time));
    // Time moves on once the server has the request, so the ten seconds run out on a wait for the
    // reply.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /hangs")) == 1; }));
    time.advance(std::chrono::seconds(10));
    ASSERT_TRUE(hanging.waitDone());
    EXPECT_FALSE(*hanging.value());
}

} // namespace

} // namespace orvane::test
