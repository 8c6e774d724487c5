/*
 * Checks an update client's fetch against a scripted HTTP server and a hand-driven clock: the
 * request it sends, how it reads each kind of reply, and how it gives up on silence. The fixture
 * supplies the clock and the server, while each test makes its own client, sets a reply, runs the
 * task to its end and then looks at the result and the recorded request. The same replies are seen
 * through two calls: fetchLatest returns a manifest, nothing, or throws, while checkManual turns
 * these into a status. The timeout tests start the task without waiting, because it can end only
 * once the test moves the clock.
 */
#include "fake_server.h"
#include "manual_time.h"
#include "raw_server.h"
#include "run_task.h"
#include "update/update_client.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The route puts the platform before the channel, while fetchLatest takes the channel first. Both
// must match "beta" and "windows" below, or the scripted reply would not be the one served.
const QString kLatestRoute = QStringLiteral("GET /api/update/windows/beta/latest");

class UpdateClientTest : public ::testing::Test
{
protected:
    // Runs the fetch to its end. An empty result means that there is no release; an
    // UpdateCheckException passes through to the caller.
    std::optional<UpdateManifest> fetch(const UpdateClient &client)
    {
        return test::runTask(client.fetchLatest(QStringLiteral("beta"), QStringLiteral("windows")));
    }
    // The failure text of a fetch that must fail.
    QString fetchFailure(const UpdateClient &client)
    {
        // Only the expected exception type becomes text; any other escapes and fails the test. A
        // fetch that returns normally yields "no failure", which equals none of the expected
        // texts, so a missing throw shows up as a mismatch.
        try {
            fetch(client);
        } catch (const UpdateCheckException &failure) {
            return failure.textForm();
        }
        return QStringLiteral("no failure");
    }

    // Clients are locals of the test bodies, so they are destroyed before the clock and the server
    // they use.
    test::ManualTime time;
    test::FakeServer server;
};

TEST_F(UpdateClientTest, AsksForTheLatestReleaseWithoutAToken)
{
    server.on(kLatestRoute, test::FakeReply::json(200, R"({"version":"1.0.10","url":"/p/a.exe","size":1536})"));
    // The base address ends in a slash here on purpose: the path and the download link checked
    // below must still have a single slash at the join.
    const auto client = createUpdateClient(server.baseUrl() + QLatin1Char('/'), time);
    EXPECT_EQ(client->timeout(), 3s);
    const auto manifest = fetch(*client);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, QStringLiteral("1.0.10"));
    // 1536 bytes / 1024 = 1.5, so the label counts in units of 1024.
    EXPECT_EQ(manifest->sizeLabel(), QStringLiteral("1.5 KB"));
    ASSERT_EQ(server.count(kLatestRoute), 1);
    const test::RecordedRequest &sent = server.last();
    EXPECT_EQ(sent.rawPath, QStringLiteral("/api/update/windows/beta/latest"));
    EXPECT_EQ(sent.header("accept"), QByteArray("application/json"));
    EXPECT_TRUE(sent.header("authorization").isEmpty());
    // The manifest's link is only a path, so it is resolved against the server's base address.
    EXPECT_EQ(client->absoluteDownloadUrl(manifest->url), server.baseUrl() + QStringLiteral("/p/a.exe"));
    EXPECT_EQ(client->downloadUrls(manifest->url), QStringList{server.baseUrl() + QStringLiteral("/p/a.exe")});
}

TEST_F(UpdateClientTest, RepliesThatAreNoManifest)
{
    struct Case
    {
        const char *name;
        test::FakeReply reply;
        const char *failure; // none: absent
    };
    // Only 404 means "no release". "fetch failed" covers other statuses, broken connections and
    // bodies that are not a JSON object; "bad manifest" is an object that was read but lacks a url
    // or carries schema 3. The 500 case has a usable manifest in its body, which shows that the
    // status decides first.
    const Case cases[] = {
        {"404", test::FakeReply::json(404, R"({"code":404})"), nullptr},
        {"array", test::FakeReply::json(200, "[1]"), "UpdateCheckException(fetch failed)"},
        {"null", test::FakeReply::json(200, "null"), "UpdateCheckException(fetch failed)"},
        {"not json", test::FakeReply::json(200, "<html>"), "UpdateCheckException(fetch failed)"},
        {"bad utf-8", test::FakeReply::json(200, "{\"version\":\"1.0.10\",\"url\":\"/\xff\"}"),
         "UpdateCheckException(fetch failed)"},
        {"no url", test::FakeReply::json(200, R"({"version":"1.0.10"})"), "UpdateCheckException(bad manifest)"},
        {"schema 3", test::FakeReply::json(200, R"({"schema":3,"version":"1.0.10","url":"/p"})"),
         "UpdateCheckException(bad manifest)"},
        {"500", test::FakeReply::json(500, R"({"version":"1.0.10","url":"/p"})"), "UpdateCheckException(fetch failed)"},
        {"204", test::FakeReply::json(204, ""), "UpdateCheckException(fetch failed)"},
        {"closed", test::FakeReply::close(), "UpdateCheckException(fetch failed)"},
    };
    const auto client = createUpdateClient(server.baseUrl(), time);
    for (const Case &c : cases) {
        server.on(kLatestRoute, c.reply);
        if (c.failure) {
            EXPECT_EQ(fetchFailure(*client), QString::fromLatin1(c.failure)) << c.name;
        } else {
            EXPECT_FALSE(fetch(*client)) << c.name;
        }
    }
}

TEST_F(UpdateClientTest, ManualCheckOutcomes)
{
    const auto client = createUpdateClient(server.baseUrl(), time);
    const auto manual = [&] { return test::runTask(client->checkManual(QStringLiteral("beta"), QStringLiteral("windows"))); };
    server.on(kLatestRoute, test::FakeReply::json(200, R"({"version":"1.0.10","url":"/p"})"));
    const ManualUpdateOutcome available = manual();
    EXPECT_EQ(available.status, ManualUpdateStatus::Available);
    ASSERT_TRUE(available.manifest);
    EXPECT_EQ(available.manifest->version, QStringLiteral("1.0.10"));

    // The build number after the plus does not make a version newer: 1.0.9+100 still counts as up
    // to date, while 1.0.10 above is offered.
    server.on(kLatestRoute, test::FakeReply::json(200, R"({"version":"1.0.9+100","url":"/p"})"));
    EXPECT_EQ(manual(), (ManualUpdateOutcome{ManualUpdateStatus::UpToDate, std::nullopt}));
    server.on(kLatestRoute, test::FakeReply::json(404, "{}"));
    EXPECT_EQ(manual(), (ManualUpdateOutcome{ManualUpdateStatus::UpToDate, std::nullopt}));
    // The empty object is a bad manifest and the array a failed fetch, yet a manual check reports
    // both as Failed and throws neither.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray("[]")}) {
        server.on(kLatestRoute, test::FakeReply::json(200, body));
        EXPECT_EQ(manual(), (ManualUpdateOutcome{ManualUpdateStatus::Failed, std::nullopt})) << body.constData();
    }
}

TEST_F(UpdateClientTest, PathSegmentsAreEncodedAndDotSegmentsRefused)
{
    // The slash inside the channel must become %2F; left as it is, it would split the channel into
    // two path segments and ask for another route.
    server.on(QStringLiteral("GET /api/update/windows/a%20b%2Fc/latest"), test::FakeReply::json(404, "{}"));
    const auto client = createUpdateClient(server.baseUrl(), time);
    EXPECT_FALSE(test::runTask(client->fetchLatest(QStringLiteral("a b/c"), QStringLiteral("windows"))));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/update/windows/a%20b%2Fc/latest"));
    const int sent = server.requests().size();
    // An empty or dot segment would change the shape of the path when the address is normalised.
    // Encoding cannot help, since dots are not escaped, so these channels are refused.
    for (const QString &channel : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_THROW(test::runTask(client->fetchLatest(channel, QStringLiteral("windows"))), UpdateCheckException);
        EXPECT_EQ(test::runTask(client->checkManual(channel, QStringLiteral("windows"))).status,
                  ManualUpdateStatus::Failed);
    }
    // The unchanged count proves the refusal came before anything was sent.
    EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(UpdateClientTest, AnUnansweredRequestFailsAfterThreeSecondsOnTheInjectedTimers)
{
    server.on(kLatestRoute, test::FakeReply::never());
    const auto client = createUpdateClient(server.baseUrl(), time);
    test::Started<ManualUpdateOutcome> check(client->checkManual(QStringLiteral("beta"), QStringLiteral("windows")));
    // Waits for both the request to arrive and a timer with the full 3 s to be pending; moving the
    // clock earlier could miss a timer not yet set.
    ASSERT_TRUE(test::spinUntil([&] { return server.count(kLatestRoute) == 1 && time.nextDueIn() == 3s; }));
    // 2900 ms is 100 ms short of the limit, so the check must still be running once pending events
    // are handled.
    time.advance(2900ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(check.done());
    // Each stage (connection, head) has the limit; at most two more turns end it.
    for (int turn = 0; turn < 3 && !check.done(); ++turn) {
        time.advance(3s);
        check.waitDone(50ms);
    }
    ASSERT_TRUE(check.done());
    EXPECT_EQ(check.value()->status, ManualUpdateStatus::Failed);
}

TEST_F(UpdateClientTest, ABodyThatStopsAfterTheHeadFailsTheRequest)
{
    test::RawServer raw;
    // The head promises 200 bytes but only 20 follow, so the body can never be complete.
    raw.answer(test::RawServer::reply("HTTP/1.1 200 OK", {"Content-Type: application/json", "Content-Length: 200"},
                                      R"({"version":"1.0.10",)"),
               false);
    const auto client = createUpdateClient(raw.baseUrl(), time);
    test::Started<ManualUpdateOutcome> check(client->checkManual(QStringLiteral("beta"), QStringLiteral("windows")));
    ASSERT_TRUE(test::spinUntil([&] { return raw.requestCount() == 1; }));
    // The clock moves in whole limits, with a short real wait after each so the event loop can act
    // on it. The bound makes a hang end in the assertion below rather than block the run.
    for (int turn = 0; turn < 4 && !check.done(); ++turn) {
        time.advance(3s);
        check.waitDone(50ms);
    }
    ASSERT_TRUE(check.done());
    EXPECT_EQ(check.value()->status, ManualUpdateStatus::Failed);
}

} // namespace
} // namespace orvane
