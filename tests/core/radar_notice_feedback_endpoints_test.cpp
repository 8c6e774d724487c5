/*
 * Covers the radar, notice and feedback parts of the client: first how their JSON is read, then
 * the queries and bodies the client writes. The record tests parse literals and separate the keys
 * that fall back to a default from those that throw. The fixture tests run client calls against a
 * local fake server and compare the recorded query or body as exact text, so parameter order and
 * number format count too. Paging ties the two halves together: a parsed next cursor is the kind
 * of value a later list call sends.
 */
#include "core/transport/core_exception.h"
#include "core/base/core_time.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// The client's initialiser reads server.baseUrl(), so the server has to stay declared above it.
class RadarNoticeFeedbackEndpoints : public ::testing::Test
{
protected:
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST(RadarRecords, ItemsWithoutAccountAreSkippedAndDistancesRounded)
{
    // Of the eight entries the first four are dropped for lacking a usable accid, and the numeric
    // name in two of them causes no error. A "radius" or "ttl" of the wrong type does not spoil
    // the page either.
    const RadarNearby nearby = RadarNearby::fromData(Json::parse(R"({"radius":"wide","ttl":[],"items":[
        {"accid":7,"name":5}, {"accid":"","name":5}, 3, "x",
        {"accid":"a","distance_m":12.5,"name":"甲","avatar":"/a.png"},
        {"accid":"b","distance_m":-12.5}, {"accid":"c","distance_m":"9"}, {"accid":"d","distance_m":40}]})"));
    ASSERT_EQ(nearby.items.size(), 4);
    // Halves round away from zero: 12.5 gives 13 and -12.5 gives -13. Rounding to the nearest even
    // number would give 12 and -12.
    EXPECT_EQ(nearby.items[0], (RadarPerson{QStringLiteral("a"), QStringLiteral("甲"), QStringLiteral("/a.png"), 13}));
    EXPECT_EQ(nearby.items[1].distanceM, -13);
    // A distance sent as a string counts as 0 and the person stays in the list.
    EXPECT_EQ(nearby.items[2].distanceM, 0);
    EXPECT_EQ(nearby.items[3].distanceM, 40);

    EXPECT_TRUE(RadarNearby::fromData(Json::parse(R"({"items":{"accid":"a"}})")).items.isEmpty());
    // In an entry that is kept, an avatar of the wrong type throws and the whole page is lost,
    // unlike the skipped entries above.
    EXPECT_THROW(RadarNearby::fromData(Json::parse(R"({"items":[{"accid":"a","avatar":1}]})")), JsonParseError);
}

TEST(OpsNoticeRecords, TestedKeysDefaultAndReadKeysFail)
{
    // The quoted id falls back to 0 and the numeric body_html to an empty text. Image addresses
    // are trimmed, and blank or non-text ones are left out, so one of three remains.
    const OpsNoticeDetail detail = parseOpsNoticeDetail(Json::parse(
        R"({"id":"15","title":"维护","published_at":"2024-03-07T08:00:00Z","images":[" https://h/a.png ","",3],
            "body_text":"正文","body_html":42})"));
    EXPECT_EQ(detail.id, 0);
    EXPECT_EQ(detail.title, QStringLiteral("维护"));
    EXPECT_EQ(detail.publishedAt, utcInstant(2024, 3, 7, 8));
    EXPECT_EQ(detail.images, QStringList{QStringLiteral("https://h/a.png")});
    EXPECT_EQ(detail.bodyText, QStringLiteral("正文"));
    EXPECT_TRUE(detail.bodyHtml.isEmpty());

    // A date text that cannot be read gives an unset time, while a date of the wrong type, as in
    // the list below, throws.
    EXPECT_FALSE(parseOpsNoticeSummary(Json::parse(R"({"id":4.9,"published_at":"soon"})")).publishedAt.has_value());
    EXPECT_EQ(parseOpsNoticeSummary(Json::parse(R"({"id":4.9})")).id, 4);
    for (const char *bad :
         {R"({"published_at":20240307})", R"({"title":1})", R"({"summary":[]})", R"({"body_text":2})"})
        EXPECT_THROW(parseOpsNoticeDetail(Json::parse(bad)), JsonParseError) << bad;
}

// The two lists read "next_cursor" by different rules: notices stop at anything but a whole
// number above 0, feedback keeps any number.
TEST(OpsCursors, NoticeAndFeedbackRules)
{
    // 2.5 shows the difference: notices end the paging there, while feedback cuts it to 2 and goes
    // on. 3.0 counts as whole for both, and a quoted number gives neither a cursor.
    const struct
    {
        const char *value;
        std::optional<qint64> notice;
        std::optional<qint64> feedback;
    } cases[] = {
        {"0", std::nullopt, 0},
        {"-1", std::nullopt, -1},
        {"2.5", std::nullopt, 2},
        {"3.0", 3, 3},
        {"7", 7, 7},
        {"\"4\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const Json map = Json::parse(std::string(R"({"items":[],"next_cursor":)") + c.value + "}");
        EXPECT_EQ(parseOpsNoticePage(map).nextCursor, c.notice) << c.value;
        EXPECT_EQ(FeedbackMineItem::pageFrom(map).nextCursor, c.feedback) << c.value;
    }
}

TEST(FeedbackRecords, DefaultsAndDroppedImages)
{
    // A missing status becomes "pending", a blank note is unset and wrongly typed times are
    // ignored. Only the image with a non-empty url survives of the four, and the bare 9 is not
    // counted as an item.
    const FeedbackMinePage page = FeedbackMineItem::pageFrom(Json::parse(R"({"items":[
        {"id":3,"content":"卡顿","note":"   ","created_at":17,"updated_at":[],
         "images":[{"name":"a.png","size":"big"},{"url":""},{"url":"https://h/b.png","size":5},"x"]},
        {"id":4,"status":"fixed","note":" 已修复 "}, 9]})"));
    ASSERT_EQ(page.items.size(), 2);
    const FeedbackMineItem &first = page.items[0];
    EXPECT_EQ(first.status, QStringLiteral("pending"));
    EXPECT_FALSE(first.note.has_value());
    EXPECT_FALSE(first.createdAt.has_value());
    EXPECT_EQ(first.images, QList<FeedbackImageRef>{{QStringLiteral("https://h/b.png")}});
    EXPECT_EQ(page.items[1].status, QStringLiteral("fixed"));
    EXPECT_EQ(page.items[1].note, QStringLiteral("已修复"));

    // For feedback a quoted id throws, whereas a notice reads it as 0; callers must not expect the
    // two parsers to agree.
    for (const char *bad : {R"({"id":"3"})", R"({"content":1})", R"({"status":2})"})
        EXPECT_THROW(FeedbackMineItem::fromJson(Json::parse(bad)), JsonParseError) << bad;
}

TEST_F(RadarNoticeFeedbackEndpoints, RadarWritesShortestCoordinates)
{
    server.on(QStringLiteral("GET /api/v1/radar/nearby"), FakeReply::ok(R"({"items":[{"accid":"ov2"}]})"));
    // Coordinates are written with the fewest digits that read back as the same double: 0.1 + 0.2
    // needs 0.30000000000000004, since 0.3 is a different double. Whole values keep ".0", and
    // small ones are spelled out without an exponent, so 1e-7 becomes 0.0000001.
    const struct
    {
        double lat;
        double lng;
        const char *query;
    } cases[] = {
        {31.0, 121.4737, "lat=31.0&lng=121.4737"},
        {-33.8688, 151.0, "lat=-33.8688&lng=151.0"},
        {0.1 + 0.2, 1e-7, "lat=0.30000000000000004&lng=0.0000001"},
        {0.0, -180.0, "lat=0.0&lng=-180.0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runTask(client.radarNearby(token, c.lat, c.lng)).items.size(), 1);
        EXPECT_EQ(server.last().rawQuery, QString::fromLatin1(c.query));
    }

    server.on(QStringLiteral("DELETE /api/v1/radar/presence"), FakeReply::ok());
    runTask(client.radarPresenceDelete(token));
    EXPECT_EQ(server.count(QStringLiteral("DELETE /api/v1/radar/presence")), 1);
}

TEST_F(RadarNoticeFeedbackEndpoints, NonFinitePositionSendsNothing)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN and both infinities are tried, in either coordinate. The call must throw before anything
    // is sent, as such values have no decimal form to put in the query.
    for (const auto &[lat, lng] : {std::pair{nan, 121.0}, std::pair{31.0, inf}, std::pair{-inf, 0.0}})
        EXPECT_THROW(runTask(client.radarNearby(token, lat, lng)), CoreException) << lat << "," << lng;
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RadarNoticeFeedbackEndpoints, PagedQueriesPutCursorBeforeLimit)
{
    server.on(QStringLiteral("GET /api/v1/notices"),
              FakeReply::ok(R"({"items":[{"id":15,"title":"t"},"x"],"next_cursor":15.0})"));
    // The arguments are the limit and then the cursor, the reverse of their order in the query:
    // 20, 30 becomes cursor=30&limit=20.
    const OpsNoticePage notices = runTask(client.listNotices(token, 20, 30));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("cursor=30&limit=20"));
    EXPECT_EQ(notices.items.size(), 1);
    // The reply holds 15.0, which must come out as the integer 15.
    EXPECT_EQ(notices.nextCursor, 15);
    runTask(client.listNotices(token, 50, std::nullopt));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("limit=50"));

    server.on(QStringLiteral("GET /api/v1/notices/15"), FakeReply::ok(R"({"id":15,"body_html":"<p>x</p>"})"));
    EXPECT_EQ(runTask(client.getNotice(token, 15)).bodyHtml, QStringLiteral("<p>x</p>"));

    server.on(QStringLiteral("GET /api/v1/feedback/mine"), FakeReply::ok(R"({"items":[],"next_cursor":0})"));
    // A cursor of 0 is kept for feedback, so a caller has to test whether the value is set, not
    // whether it is above zero. The limit of 20 comes from the client, as this call takes just a
    // cursor.
    EXPECT_EQ(runTask(client.listMyFeedback(token, std::nullopt)).nextCursor, 0);
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("limit=20"));
    runTask(client.listMyFeedback(token, 8));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("cursor=8&limit=20"));
}

TEST_F(RadarNoticeFeedbackEndpoints, FeedbackBodyWritesOnlyFilledKeys)
{
    server.on(QStringLiteral("POST /api/v1/feedback"), FakeReply::ok());
    // A null QString and std::nullopt both leave their key out, but the content key is written
    // even when its text is empty. The version is a literal in these expectations, so they must
    // change together with the one the client sends.
    runTask(client.submitFeedback(token, QStringLiteral("闪退"), QString(), QString(), {}));
    EXPECT_EQ(server.last().body, QByteArray(R"({"content":"闪退","app_version":"1.0.9+94"})"));
    runTask(client.submitFeedback(token, QString(), std::nullopt, std::nullopt, {}));
    EXPECT_EQ(server.last().body, QByteArray(R"({"content":"","app_version":"1.0.9+94"})"));

    // With everything filled in the key order is fixed: app_version stands between platform and
    // images, and the image size is a number, not a string.
    runTask(client.submitFeedback(token, QStringLiteral("c"), QStringLiteral("q@h.example"), QStringLiteral("windows"),
                                  {{QStringLiteral("https://h/f.png"), QStringLiteral("f.png"), 12}}));
    EXPECT_EQ(server.last().body,
              QByteArray(R"({"content":"c","contact":"q@h.example","platform":"windows","app_version":"1.0.9+94",)"
                         R"("images":[{"url":"https://h/f.png","name":"f.png","size":12}]})"));
}

} // namespace
} // namespace orvane
