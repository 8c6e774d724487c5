/*
 * Covers how favourites are read from JSON and how the client's favourites calls look on the wire.
 * The FavoriteItem tests feed JSON to fromJson and check which members are tolerated, which are
 * required and what title is shown. The endpoint tests register a canned reply on the fake server,
 * run the call to its end with runTask, and then inspect the recorded request. The reply has to be
 * registered before the call that uses it.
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

FavoriteItem favouriteOf(const char *json) { return FavoriteItem::fromJson(Json::parse(json)); }

// The title falls through a chain in which blank values count as missing. The trimmed title comes
// first, then the trimmed url for a link or its last non-empty segment for an image or file, then
// the content, and finally a fixed text. For example, "/files/dir/" gives "dir", while "///" has
// no segment and moves on to the content. A text item ignores its url.
TEST(FavoriteItem, DisplayTitleTable)
{
    // Exactly at the length limit: 40 characters stay whole, while 41 are cut to 40 and followed
    // by an ellipsis.
    const QString forty(40, QLatin1Char('a'));
    const struct
    {
        Json json;
        QString expected;
    } cases[] = {
        {{{"id", 1}, {"fav_type", "link"}, {"title", "  标题  "}, {"url", "https://a.example/x"}}, "标题"},
        {{{"id", 1}, {"fav_type", "link"}, {"title", " "}, {"url", " https://a.example/x "}}, "https://a.example/x"},
        {{{"id", 1}, {"fav_type", "image"}, {"url", "https://a.example/files/p.png"}}, "p.png"},
        {{{"id", 1}, {"fav_type", "file"}, {"url", "https://a.example/files/dir/"}}, "dir"},
        {{{"id", 1}, {"fav_type", "file"}, {"url", "///"}, {"content", "正文"}}, "正文"},
        {{{"id", 1}, {"fav_type", "text"}, {"url", "https://a.example/files/p.png"}, {"content", " c "}}, "c"},
        {{{"id", 1}, {"fav_type", "text"}, {"content", utf8(forty)}}, forty},
        {{{"id", 1}, {"fav_type", "text"}, {"content", utf8(forty + QStringLiteral("b"))}}, forty + QStringLiteral("…")},
        {{{"id", 1}, {"fav_type", "text"}, {"content", "   "}}, "未命名收藏"},
        {{{"id", 1}, {"fav_type", "link"}, {"url", " "}}, "未命名收藏"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FavoriteItem::fromJson(c.json).displayTitle(), c.expected) << c.json.dump();
}

TEST(FavoriteItem, ReadingRules)
{
    test::ManualTime time;
    // Passing the manual clock makes the fallback for an unreadable created_at predictable enough
    // to compare exactly.
    const FavoriteItem f = FavoriteItem::fromJson(
        Json::parse(R"({"id":7,"size_bytes":12.9,"source_name":"  ","team_name":" 群聊 ","peer_name":"p",
                        "created_at":"not a time","message_at":"2024-03-07T08:30:00Z"})"),
        time);
    EXPECT_EQ(f.id, 7);
    EXPECT_TRUE(f.favType.isEmpty());
    // The fraction is cut off, not rounded: 12.9 becomes 12.
    EXPECT_EQ(f.sizeBytes, 12);
    // The blank source_name is skipped, and the trimmed team_name wins over peer_name.
    EXPECT_EQ(f.sourceName, QStringLiteral("群聊"));
    EXPECT_EQ(f.createdAt, time.nowMicros());
    EXPECT_EQ(f.messageAt, utcInstant(2024, 3, 7, 8, 30));

    // A name of the wrong type is passed over like a blank one, so the next candidate is used and
    // nothing is thrown.
    EXPECT_EQ(favouriteOf(R"({"id":1,"source_name":5,"conversation_name":"会话"})").sourceName, QStringLiteral("会话"));
    EXPECT_FALSE(favouriteOf(R"({"id":1,"peer_name":[]})").sourceName.has_value());
    EXPECT_FALSE(favouriteOf(R"({"id":1,"created_at":5,"message_at":false})").messageAt.has_value());

    // These members are strict, unlike the names and times above. A missing id or a wrong type
    // throws, and the string "3" is not converted to a number.
    for (const char *bad : {R"({"fav_type":"text"})", R"({"id":"1"})", R"({"id":1,"title":2})",
                            R"({"id":1,"size_bytes":"3"})", R"({"id":1,"tags":[]})", R"({"id":1,"source":true})"})
        EXPECT_THROW(favouriteOf(bad), JsonParseError) << bad;
}

TEST(FavoriteItem, CopyWithDetailReplacesOnlyTheDetail)
{
    const FavoriteItem f = favouriteOf(R"({"id":3,"title":"t","source_name":"旧","message_at":"2024-01-01T00:00:00Z"})");
    // A null argument clears messageAt; it does not mean that the old value is kept.
    const FavoriteItem copy = f.copyWithDetail(std::nullopt, QStringLiteral("新"));
    EXPECT_FALSE(copy.messageAt.has_value());
    EXPECT_EQ(copy.sourceName, QStringLiteral("新"));
    // The expectation starts from the original item, so a change to another compared member would
    // fail the equality check too.
    FavoriteItem expected = f;
    expected.messageAt.reset();
    expected.sourceName = QStringLiteral("新");
    EXPECT_EQ(copy, expected);
}

class FavouriteEndpoints : public ::testing::Test
{
protected:
    // Declared before the client, whose base address is taken from the running server.
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST_F(FavouriteEndpoints, ListQueriesAndCursor)
{
    // The two replies are served in order, one per call.
    server.on(QStringLiteral("GET /api/v1/favorites"),
              QList<FakeReply>{FakeReply::ok(R"({"items":[{"id":1},"x",{"id":2}],"next_cursor":40.0})"),
                               FakeReply::ok(R"({"items":{},"next_cursor":"60"})")});
    const FavoriteListPage page = runTask(client.favoritesList(token, QStringLiteral("image"), 20, 20));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("fav_type=image&cursor=20&limit=20"));
    EXPECT_EQ(server.last().header("authorization"), QByteArray("Bearer tok"));
    // The entry "x" is not an object and is skipped, which leaves ids 1 and 2.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[1].id, 2);
    // A cursor written as 40.0 is still read as the integer 40.
    EXPECT_EQ(page.nextCursor, 40);

    const FavoriteListPage all = runTask(client.favoritesList(token, QString(), 50, std::nullopt));
    // The empty type and the null cursor are left out, and the requested limit of 50 is sent as
    // 20.
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("limit=20"));
    // An "items" value that is not an array reads as an empty list, and the string cursor "60"
    // reads as no further page.
    EXPECT_TRUE(all.items.isEmpty());
    EXPECT_FALSE(all.nextCursor.has_value());

    server.on(QStringLiteral("GET /api/v1/favorites"), FakeReply::ok(R"({"items":[{"id":1},{"title":"no id"}]})"));
    // Skipping applies only to entries that are not objects; an object without an id fails the
    // whole page.
    EXPECT_THROW(runTask(client.favoritesList(token, QString(), 20, std::nullopt)), JsonParseError);
}

TEST_F(FavouriteEndpoints, CreateWritesOnlyGivenMembers)
{
    server.on(QStringLiteral("POST /api/v1/favorites"), FakeReply::ok(R"({"id":9,"fav_type":"text"})"));
    const FavoriteItem made = runTask(client.favoriteCreate(token, QStringLiteral("msg-k1"), QStringLiteral("hi"),
                                                            QStringLiteral("text"), QStringLiteral("chat"),
                                                            std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(made.id, 9);
    // The comparison is on bytes, so the order of members matters as well as their presence. The
    // three null arguments leave no trace in the body.
    EXPECT_EQ(server.last().body,
              QByteArray(R"({"fav_type":"text","client_fav_id":"msg-k1","content":"hi","source":"chat"})"));

    runTask(client.favoriteCreate(token, QStringLiteral("c2"), std::nullopt, QStringLiteral("file"),
                                  QStringLiteral("web"), QString(), QStringLiteral("/files/a.pdf"), 2048));
    // An empty title that was given is still a value and is written as "", whereas the null
    // content is omitted.
    EXPECT_EQ(server.last().body, QByteArray(R"({"fav_type":"file","client_fav_id":"c2","title":"",)"
                                             R"("url":"/files/a.pdf","size_bytes":2048,"source":"web"})"));
}

TEST_F(FavouriteEndpoints, DetailUpdateAndDeletePaths)
{
    server.on(QStringLiteral("GET /api/v1/favorites/42"), FakeReply::ok(R"({"id":42,"title":"t"})"));
    EXPECT_EQ(runTask(client.favoriteDetail(token, 42)).title, QStringLiteral("t"));

    server.on(QStringLiteral("PATCH /api/v1/favorites/42"), FakeReply::ok(R"({"id":42,"title":"新"})"));
    // The tags argument comes before the title, although the body writes title first. A null tags
    // argument is omitted, so the request does not mention tags.
    runTask(client.favoriteUpdate(token, 42, std::nullopt, QStringLiteral("新")));
    EXPECT_EQ(server.last().body, QByteArray(R"({"title":"新"})"));
    runTask(client.favoriteUpdate(token, 42, QStringLiteral("a,b"), QStringLiteral("t")));
    EXPECT_EQ(server.last().body, QByteArray(R"({"title":"t","tags":"a,b"})"));

    server.on(QStringLiteral("DELETE /api/v1/favorites/42"), FakeReply::ok());
    // A success reply without data is enough for a delete.
    runTask(client.favoriteDelete(token, 42));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/favorites/42"));

    server.on(QStringLiteral("DELETE /api/v1/favorites/43"), FakeReply::json(404, R"({"code":404,"msg":"收藏不存在"})"));
    try {
        runTask(client.favoriteDelete(token, 43));
        ADD_FAILURE() << "the delete did not fail";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 404);
        // The exception carries the server's own message together with the HTTP status.
        EXPECT_EQ(e.message(), QStringLiteral("收藏不存在"));
    }
}

} // namespace
} // namespace orvane
