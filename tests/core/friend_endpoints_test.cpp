/*
 * Checks how friend records are read from JSON and which requests the client sends for friends,
 * friend requests, remarks and blocks. The record tests parse literals and need no server. The
 * fixture tests first register a reply under a method and path, then run the client's task to its
 * end, and then compare the request the server recorded last with the exact query, path or body
 * expected. That request has to be read before the next call, which replaces it.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

class FriendEndpoints : public ::testing::Test
{
protected:
    // Stays above the client, whose initializer reads this server's address; members are built in
    // declaration order.
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST(FriendInfo, DisplayNameTable)
{
    // Blank names are skipped, and so is a remark equal to the placeholder. A display_name equal
    // to the accid gives the placeholder even though a nickname is there, and the OV1234567 row
    // shows that this comparison ignores case.
    const struct
    {
        const char *json;
        const char *expected;
    } cases[] = {
        {R"({"accid":"u1","remark":"  ","display_name":"","nickname":"Lee"})", "Lee"},
        {R"({"accid":"u1","remark":"老李","nickname":"Lee"})", "老李"},
        {R"({"accid":"u1","display_name":"u1","nickname":"Lee"})", "用户"},
        {R"({"accid":"OV1234567","nickname":"ov1234567"})", "用户"},
        {R"({"accid":"u1","remark":"用户","nickname":"Lee"})", "Lee"},
        {R"({"accid":"u1","alias":"小李"})", "小李"},
        {R"({"accid":"u1"})", "用户"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FriendInfo::fromJson(Json::parse(c.json)).displayName().toStdString(), c.expected) << c.json;
}

TEST(FriendInfo, StrictAndLenientKeys)
{
    const FriendInfo f = FriendInfo::fromJson(
        Json::parse(R"({"accid":"u","avatar_url":7,"avatar":" a.png ","remark":3,"sort_key":5,"starred":"true"})"));
    // avatar_url holds a number, so the value comes from avatar, trimmed.
    EXPECT_EQ(f.avatarUrl, QStringLiteral("a.png"));
    EXPECT_FALSE(f.remark.has_value());
    EXPECT_TRUE(f.sortKey.isEmpty());
    EXPECT_FALSE(f.starred);
    // A nickname of the wrong type throws, while the remark of 3 above is merely dropped.
    EXPECT_THROW(FriendInfo::fromJson(Json::parse(R"({"accid":"u","nickname":5})")), JsonParseError);
    EXPECT_THROW(FriendRequestItem::fromJson(Json::parse(R"({"from_accid":"u"})")), JsonParseError);
    EXPECT_THROW(FriendMarkResult::fromJson(Json::parse(R"({"accid":1})")), JsonParseError);
}

TEST(FriendRequestItem, ApplicantLabel)
{
    const auto label = [](const char *json) {
        return FriendRequestItem::fromJson(Json::parse(json)).applicantLabel().toStdString();
    };
    EXPECT_EQ(label(R"({"id":1,"email":" a@b.example "})"), "a@b.example");
    EXPECT_EQ(label(R"({"id":1,"nickname":"Lee","remark":"老李"})"), "老李");
    EXPECT_EQ(label(R"({"id":1})"), "用户");
}

TEST_F(FriendEndpoints, PagesAndCursors)
{
    server.on(QStringLiteral("GET /api/v1/friends"),
              FakeReply::ok(R"({"items":[{"accid":"a"},1],"has_more":true,"next_token":"n2"})"));
    const FriendListPage page = runTask(client.friendsList(token, 100, QStringLiteral("n1"), QString()));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("page_token=n1&limit=100"));
    // The bare 1 in items is not an object and is left out without failing the page.
    EXPECT_EQ(page.items.size(), 1);
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.nextToken, QStringLiteral("n2"));

    // The two replies are handed out in order, one for each request below.
    server.on(QStringLiteral("GET /api/v1/friends/requests"),
              QList<FakeReply>{FakeReply::ok(R"({"items":[{"id":3}],"next_cursor":35.0})"),
                               FakeReply::ok(R"({"items":[],"next_cursor":"35"})")});
    EXPECT_EQ(runTask(client.friendRequestsList(token, QStringLiteral("in"), 50, QStringLiteral("pending"))).nextCursor, 35);
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("box=in&status=pending&limit=50"));
    // A next_cursor sent as the string "35" counts as none, whereas the number 35.0 was read as
    // 35. The empty status adds no parameter to the query.
    EXPECT_FALSE(runTask(client.friendRequestsList(token, QStringLiteral("out"), 50, QString(), 35)).nextCursor.has_value());
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("box=out&cursor=35&limit=50"));
}

TEST_F(FriendEndpoints, BodiesAndEncodedPaths)
{
    server.on(QStringLiteral("POST /api/v1/friends/requests"), FakeReply::ok(R"({"id":9})"));
    runTask(client.friendRequestCreate(token, QString(), QStringLiteral("u2")));
    EXPECT_EQ(server.last().body, QByteArray(R"({"to_accid":"u2","message":""})"));

    // The slash in the id must stay encoded, or "a/b" would become two path segments.
    server.on(QStringLiteral("PUT /api/v1/friends/a%2Fb/remark"), FakeReply::ok(R"({"remark":" r ","starred":true})"));
    const FriendMarkResult mark = runTask(client.friendSetRemark(QStringLiteral("a/b"), token, std::nullopt));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/friends/a%2Fb/remark"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"remark":null})"));
    EXPECT_EQ(mark.remark, QStringLiteral("r"));

    server.on(QStringLiteral("DELETE /api/v1/blocks/tags%2F7"), FakeReply::ok());
    runTask(client.blockRemove(QStringLiteral("tags/7"), token));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/blocks/tags%2F7"));

    // Earlier calls are already recorded, so only an unchanged count shows that the empty id sent
    // nothing.
    const int before = server.requests().size();
    EXPECT_THROW(runTask(client.friendDelete(QString(), token)), CoreException);
    EXPECT_EQ(server.requests().size(), before);
}

} // namespace
} // namespace orvane
