/*
 * Runs the combined search against a fake server and a local message store, and checks the
 * snapshot it returns. Local messages, cloud messages, friends and teams are gathered for one
 * query and merged, with separate flags telling whether the cloud applies to the account and
 * whether it failed. Each test sets the server's answers before running the search. The cases
 * cover merging, cloud refusals, directory paging and a search overtaken by a newer one.
 */
#include "run_task.h"
#include "search/hidden_search.h"
#include "search_fixture.h"

#include <QDateTime>

namespace orvane::test {
namespace {

using HiddenSearch = SearchTest;

// Marks cloud hits in the text, so one list comparison checks content, order and which source each
// hit was kept from.
QStringList drawnHits(const QList<MessageSearchHit> &hits)
{
    QStringList texts;
    for (const MessageSearchHit &hit : hits)
        texts.append(hit.text + (hit.fromCloud ? QStringLiteral(" (cloud)") : QString()));
    return texts;
}

QByteArray isoOf(Instant at)
{
    // An Instant counts microseconds, so it is divided by 1000 for Qt. Anything below a
    // millisecond is lost in the text.
    return QDateTime::fromMSecsSinceEpoch(at / 1000, Qt::UTC).toString(Qt::ISODateWithMs).toUtf8();
}

TEST_F(HiddenSearch, JoinsLocalCloudAndDirectoriesAndListsAMessageFoundTwiceOnce)
{
    sendToOv1("ov2", 2, "hello ");
    // The scan runs once beforehand to learn the stored id and time of the newest message, which
    // the cloud answer must repeat to count as the same message.
    const LocalMessageScan local = runTask(scanLocalMessages(*port, "hello", "ov1", context()));
    ASSERT_EQ(local.hits.size(), 2);
    const MessageSearchHit &newest = local.hits.front();
    // The first item is the cloud's copy of the newest local message, and the second exists in the
    // cloud only. The id is inserted without quotes, so it has to be a plain number for the JSON
    // to parse.
    answerCloud(R"({"available":true,"items":[)"
                R"({"message_server_id":)" + newest.messageId->toUtf8() + R"(,"conversation_type":1,)"
                R"("peer":{"accid":"ov2"},"sender_accid":"ov2","sent_at":")" + isoOf(newest.sentAt) + R"(","text":"hello 1"},)"
                R"({"message_server_id":1,"conversation_type":2,"peer":{"team_id":"t-9"},"sender_accid":"ov3",)"
                R"("sent_at":"2020-01-01T00:00:00Z","text":"hello from long ago"}]})");
    // Each directory holds one name that matches and one that does not. "Hello Kitty" also shows
    // that letter case is ignored.
    answerDirectories(R"({"items":[{"accid":"ov2","nickname":"Hello Kitty"},{"accid":"ov3","nickname":"Bob"}],"has_more":false})",
                      R"({"items":[{"team_id":"t-9","name":"hello team"},{"team_id":"t-8","name":"other"}],"has_more":false})");

    const SearchSnapshot snapshot = runTask(runHiddenSearch("tok", *client, *port, "hello", "ov1", context()));

    // Hits run from newest to oldest across both sources, so the cloud message from 2020 comes
    // last. The repeated message carries no cloud mark.
    EXPECT_EQ(drawnHits(snapshot.messages), QStringList({"hello 1", "hello 0", "hello from long ago (cloud)"}));
    EXPECT_EQ(snapshot.messages.front().conversation, newest.conversation) << "the local copy is the one kept";
    ASSERT_EQ(snapshot.friends.size(), 1);
    EXPECT_EQ(snapshot.friends.front().accid, "ov2");
    ASSERT_EQ(snapshot.groups.size(), 1);
    EXPECT_EQ(snapshot.groups.front().teamId, "t-9");
    EXPECT_TRUE(snapshot.cloudApplicable);
    EXPECT_FALSE(snapshot.cloudUnavailable);
    // The search also calls the directory routes, so the cloud request is picked out by its path.
    // The pointer stays null if there was none, which the assertion catches before it is used.
    const RecordedRequest *cloudCall = nullptr;
    for (const RecordedRequest &request : server.requests())
        if (request.path == "/api/v1/messages/search")
            cloudCall = &request;
    ASSERT_TRUE(cloudCall);
    EXPECT_EQ(cloudCall->query.queryItemValue("q"), "hello");
    EXPECT_EQ(cloudCall->query.queryItemValue("limit"), "50");
    EXPECT_EQ(cloudCall->header("Authorization"), "Bearer tok");
}

// Refused for the account's tier the cloud stays silent; any other refusal or a failure
// shows the cloud line. An unavailable answer's items are not used.
TEST_F(HiddenSearch, TheCloudLineShowsForEveryRefusalButTheTier)
{
    struct Case
    {
        FakeReply reply;
        bool applicable;
        bool unavailable;
        const char *name;
    };
    // The text matches the query "x", so the item would turn up as a hit if an unavailable
    // answer's items were read.
    const QByteArray item = R"({"message_server_id":5,"conversation_type":1,"text":"x"})";
    // The reason "tier" decides by itself, even beside "available":true. Without it, a false
    // "available" or a failed request leaves the cloud applicable but unavailable.
    const Case cases[] = {
        {FakeReply::ok(R"({"available":false,"reason":"tier","items":[)" + item + "]}"), false, false, "tier"},
        {FakeReply::ok(R"({"available":false,"reason":"error","items":[)" + item + "]}"), true, true, "error"},
        {FakeReply::ok(R"({"available":false})"), true, true, "no reason"},
        {FakeReply::json(500, R"({"code":500,"msg":"down"})"), true, true, "failure"},
        {FakeReply::ok(R"({"available":true,"reason":"tier","items":[]})"), false, false, "tier though available"},
        {FakeReply::ok(R"({"available":true,"items":[]})"), true, false, "available"},
    };
    answerDirectories(R"({"items":[]})", R"({"items":[]})");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on(QStringLiteral("GET /api/v1/messages/search"), c.reply);
        const SearchSnapshot snapshot = runTask(runHiddenSearch("tok", *client, *port, "x", "ov1", context()));
        EXPECT_EQ(snapshot.cloudApplicable, c.applicable);
        EXPECT_EQ(snapshot.cloudUnavailable, c.unavailable);
        EXPECT_TRUE(snapshot.messages.isEmpty());
        // No message was sent and the directories are empty, so the snapshot counts as empty even
        // in the cases where cloudUnavailable is set.
        EXPECT_TRUE(snapshot.isEmpty());
    }
}

TEST_F(HiddenSearch, DirectoriesReadAtMostTwentyPagesAndAFailedOneGivesNoHits)
{
    int friendPages = 0;
    server.on(QStringLiteral("GET /api/v1/friends"), [&](const RecordedRequest &request) {
        // The first request carries no page token, and each later one must carry the token of the
        // page before it: the third request sends "p2".
        const QString expected = friendPages == 0 ? QString() : QStringLiteral("p%1").arg(friendPages);
        EXPECT_EQ(request.query.queryItemValue("page_token"), expected);
        // Counting before the reply is built makes the first page serve ov1 with token p1, which
        // is what the next request is checked against. Since has_more stays true, only the page
        // limit ends this walk.
        ++friendPages;
        return FakeReply::ok(QStringLiteral(R"({"items":[{"accid":"ov%1","nickname":"amy %1"}],"has_more":true,"next_token":"p%1"})")
                                 .arg(friendPages)
                                 .toUtf8());
    });
    // The first page claims there is more but gives an empty token, so the walk must stop there.
    // The 500 behind it is left for the second search, which then finds no groups.
    server.on(QStringLiteral("GET /api/v1/accounts/ov1/joined-teams"),
              QList<FakeReply>{FakeReply::ok(R"({"items":[{"team_id":"t-1","name":"amy club"}],"has_more":true,"next_token":""})"),
                               FakeReply::json(500, R"({"code":500,"msg":"down"})")});
    answerCloud(R"({"available":true,"items":[]})");

    SearchSnapshot snapshot = runTask(runHiddenSearch("tok", *client, *port, "amy", "ov1", context()));
    EXPECT_EQ(friendPages, 20);
    EXPECT_EQ(snapshot.friends.size(), 20);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/accounts/ov1/joined-teams")), 1) << "an empty next token ends it";
    EXPECT_EQ(snapshot.groups.size(), 1);

    server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::json(500, R"({"code":500,"msg":"down"})"));
    snapshot = runTask(runHiddenSearch("tok", *client, *port, "amy", "ov1", context()));
    EXPECT_TRUE(snapshot.friends.isEmpty());
    EXPECT_TRUE(snapshot.groups.isEmpty());
    // A failed directory just empties its own list. It does not raise the flag that belongs to the
    // cloud.
    EXPECT_FALSE(snapshot.cloudUnavailable);
}

TEST_F(HiddenSearch, AnOvertakenSearchFailsAsOvertaken)
{
    sendToOv1("ov2", 3);
    answerDirectories(R"({"items":[]})", R"({"items":[]})");
    answerCloud(R"({"available":true,"items":[]})");
    SearchGeneration generation;
    const SearchTicket ticket = generation.next();
    // Drawing a second ticket makes the first one stale before the search even starts, so it must
    // throw instead of returning a partial snapshot.
    generation.next();
    EXPECT_THROW(runTask(runHiddenSearch("tok", *client, *port, "m", "ov1", context(ticket))), SearchOvertaken);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/friends")), 0) << "no directory page after being overtaken";
}

} // namespace
} // namespace orvane::test
