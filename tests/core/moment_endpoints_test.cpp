/*
 * Checks how moments, comments and their authors are read from JSON, and what the client sends and
 * accepts on the moments endpoints. The record tests parse literals directly; the endpoint tests
 * run the client against a local fake server, which replies with prepared bodies and keeps the
 * last request for inspection. Much of it pins down which malformed parts are tolerated and which
 * fail the whole record or page.
 */
#include "core/transport/core_exception.h"
#include "core/base/core_time.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// Members are built in the order they are declared: the server must exist before the client asks
// for its address.
class MomentEndpoints : public ::testing::Test
{
protected:
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST(MomentRecords, LatestCommentsAreAllOrNothing)
{
    // Two valid comments without brackets, so that each case can add one bad neighbour. The second
    // has no text or author, which is still allowed.
    const char *good = R"({"id":1,"text":"a","author":{"accid":"u1"}},{"id":2,"moment_id":9})";
    // One bad element drops the good ones as well: a missing id, a bare string, a text that is a
    // number, or an author without accid. The moment itself must survive each of these.
    const struct
    {
        std::string latest;
        qsizetype expected;
    } cases[] = {
        {std::string("[") + good + "]", 2},
        {std::string("[") + good + R"(,{"text":"no id"}])", 0},
        {std::string("[") + good + R"(,"text"])", 0},
        {std::string("[") + good + R"(,{"id":3,"text":5}])", 0},
        {std::string("[") + good + R"(,{"id":3,"author":{"user_id":"x"}}])", 0},
        {R"({"id":1})", 0},
        {"[]", 0},
    };
    for (const auto &c : cases) {
        const Json map = Json::parse(R"({"id":7,"text":"hi","latest_comments":)" + c.latest + "}");
        MomentItem moment;
        ASSERT_NO_THROW(moment = parseMoment(map)) << c.latest;
        EXPECT_EQ(moment.id, 7);
        EXPECT_EQ(moment.text, QStringLiteral("hi"));
        EXPECT_EQ(moment.latestComments.size(), c.expected) << c.latest;
    }
    // Shows that the two comments were really read, in their order, and not merely counted.
    const MomentItem both = parseMoment(Json::parse(std::string(R"({"id":7,"latest_comments":[)") + good + "]}"));
    EXPECT_EQ(both.latestComments[0].author.accid, QStringLiteral("u1"));
    EXPECT_EQ(both.latestComments[1].id, 2);
}

// The same rule for names: one number among the strings empties the list, and nothing is converted
// to text.
TEST(MomentRecords, LikeNamesOnlyWhenEveryElementIsText)
{
    const struct
    {
        const char *names;
        QList<QString> expected;
    } cases[] = {{R"(["a","b"])", {QStringLiteral("a"), QStringLiteral("b")}},
                 {R"(["a",3])", {}},
                 {R"("a")", {}},
                 {"null", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(parseMoment(Json::parse(std::string(R"({"id":1,"like_names":)") + c.names + "}")).likeNames,
                  c.expected)
            << c.names;
}

TEST(MomentRecords, DefaultsAuthorsAndMedia)
{
    test::ManualTime time;
    // Mixes lenient cases in one moment: fractions are cut, a null author becomes the default one,
    // the string "true" does not count as true, and an unreadable time falls back to the given
    // clock.
    const MomentItem m = parseMoment(
        Json::parse(R"({"id":5.9,"author":null,"like_count":2.5,"liked_by_me":"true",
                        "media":[{"url":"a","thumb_url":"t","width":10},3,{"height":2}],"created_at":"no time"})"),
        time);
    EXPECT_EQ(m.id, 5);
    EXPECT_EQ(m.author, MomentAuthor{});
    EXPECT_EQ(m.author.displayName(), QStringLiteral("用户"));
    EXPECT_EQ(m.likeCount, 2);
    EXPECT_FALSE(m.likedByMe);
    EXPECT_EQ(m.createdAt, time.nowMicros());
    // The bare 3 is skipped and does not fail the list, while an object without a url stays as an
    // item with an empty one.
    EXPECT_EQ(m.media, (QList<MomentMediaItem>{{QStringLiteral("a"), QStringLiteral("t")}, {QString(), std::nullopt}}));
    EXPECT_EQ(parseMoment(Json::parse(R"({"id":1,"created_at":"2024-03-07T08:30:00Z"})"), time).createdAt,
              utcInstant(2024, 3, 7, 8, 30));

    // The display name is trimmed first, so a nickname of spaces falls back to the general word
    // just as a missing one does.
    EXPECT_EQ(parseMomentAuthor(Json::parse(R"({"accid":"u","nickname":"   "})")).displayName(), QStringLiteral("用户"));
    EXPECT_EQ(parseMomentAuthor(Json::parse(R"({"nickname":" 阿明 "})")).displayName(), QStringLiteral("阿明"));
    EXPECT_EQ(parseMomentAuthor(Json::parse(R"("u1")")), MomentAuthor{});
}

// These keys are not forgiven: a missing or mistyped id, a visibility that is not text, an author
// without accid, and a width or count given as a string each fail the moment.
TEST(MomentRecords, StrictKeysFailTheMoment)
{
    for (const char *bad : {R"({"text":"no id"})", R"({"id":null})", R"({"id":"7"})", R"({"id":1,"visibility":2})",
                            R"({"id":1,"author":{"user_id":"u"}})", R"({"id":1,"media":[{"width":"9"}]})",
                            R"({"id":1,"comment_count":"3"})"})
        EXPECT_THROW(parseMoment(Json::parse(bad)), JsonParseError) << bad;
}

TEST_F(MomentEndpoints, TimelineQueryAndCursor)
{
    // The replies are handed out one per request, so their order must match the rows of the table
    // below.
    server.on(QStringLiteral("GET /api/v1/moments/timeline"),
              QList<FakeReply>{FakeReply::ok(R"({"items":[{"id":1},2,{"id":3}],"next_cursor":0})"),
                               FakeReply::ok(R"({"items":[],"next_cursor":"42"})"),
                               FakeReply::ok(R"({"items":[],"next_cursor":-4.5})"), FakeReply::ok(R"({"items":[]})")});
    // An empty scope is left out of the query, but cursor 0 is sent, since zero differs from no
    // cursor. In the replies, the string "42" gives no next cursor and -4.5 is cut to -4.
    const struct
    {
        QString scope;
        std::optional<qint64> cursor;
        const char *query;
        std::optional<qint64> next;
    } cases[] = {
        {QString(), std::nullopt, "limit=20", 0},
        {QStringLiteral("friends"), 42, "cursor=42&limit=20&scope=friends", std::nullopt},
        {QStringLiteral("self"), 0, "cursor=0&limit=20&scope=self", -4},
        {QStringLiteral("self"), std::nullopt, "limit=20&scope=self", std::nullopt},
    };
    for (const auto &c : cases) {
        const MomentsPage page = runTask(client.momentsTimeline(token, c.scope, c.cursor));
        EXPECT_EQ(server.last().rawQuery, QString::fromLatin1(c.query));
        EXPECT_EQ(page.nextCursor, c.next) << c.query;
    }
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/moments/timeline")), 4);
}

TEST_F(MomentEndpoints, OneBadMomentOrCommentFailsThePage)
{
    // A moment without an id fails the page, unlike the bare 2 in the test above, which did not.
    server.on(QStringLiteral("GET /api/v1/moments/timeline"),
              FakeReply::ok(R"({"items":[{"id":1},{"text":"no id"}],"next_cursor":5})"));
    EXPECT_THROW(runTask(client.momentsTimeline(token, QStringLiteral("friends"), std::nullopt)), JsonParseError);

    // The first page passes although its second comment has just an id, and its cursor 12.7
    // becomes 12. The second page fails because one id is a string.
    server.on(QStringLiteral("GET /api/v1/moments/9/comments"),
              QList<FakeReply>{FakeReply::ok(R"({"items":[{"id":1,"text":"a"},{"id":2}],"next_cursor":12.7})"),
                               FakeReply::ok(R"({"items":[{"id":1},{"id":"2"}]})")});
    const MomentCommentsPage page = runTask(client.momentCommentsList(token, 9, 30));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("cursor=30&limit=20"));
    EXPECT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.nextCursor, 12);
    EXPECT_THROW(runTask(client.momentCommentsList(token, 9, std::nullopt)), JsonParseError);
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("limit=20"));
}

TEST_F(MomentEndpoints, CreateBodies)
{
    server.on(QStringLiteral("POST /api/v1/moments"), FakeReply::ok(R"({"id":11,"visibility":"self"})"));
    const MomentItem bare = runTask(client.momentCreate(token, QStringLiteral("self"), std::nullopt, {}));
    // Compares raw bytes, so key order counts. A missing text is left out, while an empty media
    // list is still sent.
    EXPECT_EQ(server.last().body, QByteArray(R"({"visibility":"self","media":[]})"));
    EXPECT_EQ(bare.id, 11);

    // An empty thumbnail and an absent one look the same on the wire: neither writes thumb_url.
    runTask(client.momentCreate(token, QStringLiteral("public"), QStringLiteral("春天"),
                                {{QStringLiteral("u1"), QStringLiteral("t1")}, {QStringLiteral("u2"), QString()},
                                 {QStringLiteral("u3"), std::nullopt}}));
    EXPECT_EQ(server.last().body,
              QByteArray(R"({"visibility":"public","text":"春天","media":[{"url":"u1","thumb_url":"t1"},{"url":"u2"},{"url":"u3"}]})"));

    server.on(QStringLiteral("POST /api/v1/moments/11/comments"), FakeReply::ok(R"({"id":5,"moment_id":11,"text":"好"})"));
    EXPECT_EQ(runTask(client.momentCommentCreate(token, 11, QStringLiteral("好"))).text, QStringLiteral("好"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"text":"好"})"));
}

TEST_F(MomentEndpoints, PathsOfSingleMomentOperations)
{
    // The star accepts whatever method is used, so the checks below read the method from the
    // recorded request. Negative ids must reach the path unchanged.
    server.on(QStringLiteral("* /api/v1/moments/-3"), FakeReply::ok(R"({"id":-3})"));
    server.on(QStringLiteral("* /api/v1/moments/-3/likes"), FakeReply::ok(R"({"id":-3,"like_count":1,"liked_by_me":true})"));
    server.on(QStringLiteral("DELETE /api/v1/moments/-3/comments/9007199254740993"), FakeReply::ok());

    EXPECT_EQ(runTask(client.momentDetail(token, -3)).id, -3);
    EXPECT_TRUE(runTask(client.momentLike(token, -3)).likedByMe);
    // Like and unlike share one path and differ in the method alone: POST sets the like, DELETE
    // removes it.
    EXPECT_EQ(server.last().method, QByteArray("POST"));
    runTask(client.momentUnlike(token, -3));
    EXPECT_EQ(server.last().method, QByteArray("DELETE"));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/moments/-3/likes"));
    runTask(client.momentDelete(token, -3));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/moments/-3"));
    // This id is 2^53 + 1; passing through a double anywhere on the way would change its last
    // digit and miss the route.
    runTask(client.momentCommentDelete(token, -3, 9007199254740993));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/moments/-3/comments/9007199254740993"));
    EXPECT_EQ(server.last().header("authorization"), QByteArray("Bearer tok"));
}

TEST_F(MomentEndpoints, UnreadCountNeverFailsOnContent)
{
    // Content of the wrong shape counts as zero: a string instead of a number, or an array instead
    // of an object. The fraction 2.9 is cut to 2.
    server.on(QStringLiteral("GET /api/v1/moments/unread"),
              QList<FakeReply>{FakeReply::ok(R"({"comments":3})"), FakeReply::ok(R"({"comments":2.9})"),
                               FakeReply::ok(R"({"comments":"4"})"), FakeReply::ok("[]")});
    for (const int expected : {3, 2, 0, 0})
        EXPECT_EQ(runTask(client.momentsCommentUnread(token)), expected);

    server.on(QStringLiteral("POST /api/v1/moments/unread/clear"), FakeReply::ok());
    runTask(client.momentsCommentUnreadClear(token));
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/moments/unread/clear")), 1);

    // The leniency covers the content only; an error status from the server still reaches the
    // caller.
    server.on(QStringLiteral("GET /api/v1/moments/unread"), FakeReply::json(500, R"({"code":1,"message":"busy"})"));
    EXPECT_THROW(runTask(client.momentsCommentUnread(token)), CoreException);
}

} // namespace
} // namespace orvane
