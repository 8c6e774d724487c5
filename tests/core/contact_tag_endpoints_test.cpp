/*
 * Tests contact tags at two levels: parsing and filtering of tag records, then the client's tag
 * calls against a fake server. In the endpoint tests a reply is registered for a method and path,
 * the client task is run to completion, and the recorded request is checked along with the result.
 * Reading tags is lenient, but creating or renaming must return a tag with a usable id or fail.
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

class ContactTagEndpoints : public ::testing::Test
{
protected:
    // Must be declared before the client, which takes its base URL from it during construction;
    // members are initialised in declaration order.
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST(ContactTagRecords, LenientFieldsNeverFail)
{
    // Wrongly typed fields become 0 or an empty text. Fractions are cut toward zero, so -2.5 gives
    // -2 and not -3. The name keeps its outer spaces.
    const struct
    {
        const char *json;
        ContactTag expected;
    } cases[] = {
        {R"({"id":4,"name":" 同事 ","member_count":2})", {4, QStringLiteral(" 同事 "), 2}},
        {R"({"id":"5","name":7,"member_count":3.9})", {0, QString(), 3}},
        {R"({"id":-2.5,"member_count":"3"})", {-2, QString(), 0}},
        {R"({})", {0, QString(), 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContactTag::fromJson(Json::parse(c.json)), c.expected) << c.json;

    // Only a bare array is a list; an object wrapping the items gives nothing. In the next input
    // the entries that are not objects are skipped, so id 3 moves to index 1.
    EXPECT_TRUE(parseContactTagList(Json::parse(R"({"items":[{"id":1}]})")).isEmpty());
    const QList<ContactTag> list = parseContactTagList(Json::parse(R"([{"id":1},2,"x",null,{"id":3}])"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, 3);
}

TEST(ContactTagRecords, ReservedTagIsNeverShown)
{
    // The name is compared whole after trimming, tabs and newlines included. A suffix or an inner
    // space makes it an ordinary name.
    const struct
    {
        const char *name;
        bool reserved;
    } cases[] = {
        {"隐藏会话", true},     {" 隐藏会话 ", true}, {"\t隐藏会话\n", true},
        {"隐藏会话2", false},   {"隐藏 会话", false}, {"", false},
    };
    QList<ContactTag> tags;
    QStringList expectedVisible;
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(isReservedContactTagName(name), c.reserved) << c.name;
        // Ids simply count up from 1; the filter goes by name alone.
        tags.append({tags.size() + 1, name, 0});
        if (!c.reserved)
            expectedVisible.append(name);
    }
    QStringList visible;
    for (const ContactTag &tag : visibleContactTags(tags))
        visible.append(tag.name);
    EXPECT_EQ(visible, expectedVisible);
}

TEST_F(ContactTagEndpoints, RequestsCarryPathsQueriesAndBodies)
{
    // The stray 3 in the reply is skipped, leaving one member. An empty collation must add neither
    // a parameter nor a bare question mark.
    server.on(QStringLiteral("GET /api/v1/friends/tags/9/members"), FakeReply::ok(R"([{"accid":"ov1"},3])"));
    EXPECT_EQ(runTask(client.contactTagMembers(token, QString(), 9)).size(), 1);
    EXPECT_EQ(server.last().rawQuery, QString());
    EXPECT_FALSE(server.last().rawPath.contains(QLatin1Char('?')));
    EXPECT_EQ(server.last().header("authorization"), QByteArray("Bearer tok"));
    runTask(client.contactTagMembers(token, QStringLiteral("pinyin"), 9));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("collation=pinyin"));

    // The account id holds a space and a slash. Both must be escaped, or the slash would split the
    // id into two path segments.
    server.on(QStringLiteral("GET /api/v1/friends/ov%201%2F2/tags"), FakeReply::ok(R"([{"id":2,"name":"a"}])"));
    const QList<ContactTag> tags = runTask(client.friendContactTags(QStringLiteral("ov 1/2"), token));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/friends/ov%201%2F2/tags"));
    EXPECT_EQ(tags, (QList<ContactTag>{{2, QStringLiteral("a"), 0}}));

    // The reply is an object where a list is expected, so the result is empty and no error is
    // raised. The tag ids are sent in the order given.
    server.on(QStringLiteral("PUT /api/v1/friends/ov7/tags"), FakeReply::ok(R"({"id":1})"));
    EXPECT_TRUE(runTask(client.friendReplaceContactTags(QStringLiteral("ov7"), token, {5, 2})).isEmpty());
    EXPECT_EQ(server.last().body, QByteArray(R"({"tag_ids":[5,2]})"));

    server.on(QStringLiteral("PUT /api/v1/friends/tags/9/members"), FakeReply::ok("[]"));
    // Replacing with nobody still sends an explicit empty array.
    runTask(client.contactTagReplaceMembers(token, {}, 9));
    EXPECT_EQ(server.last().body, QByteArray(R"({"friend_ids":[]})"));

    server.on(QStringLiteral("PATCH /api/v1/friends/tags/9"), FakeReply::ok(R"({"id":9,"name":"新名"})"));
    EXPECT_EQ(runTask(client.contactTagRename(token, QStringLiteral("新名"), 9)).name, QStringLiteral("新名"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"name":"新名"})"));

    server.on(QStringLiteral("DELETE /api/v1/friends/tags/9"), FakeReply::ok());
    runTask(client.contactTagDelete(token, 9));
    EXPECT_EQ(server.count(QStringLiteral("DELETE /api/v1/friends/tags/9")), 1);
}

TEST_F(ContactTagEndpoints, MemberWithWrongNicknameTypeFailsTheCall)
{
    // One bad field fails the whole list, unlike an entry that is not an object, which is skipped.
    server.on(QStringLiteral("GET /api/v1/friends/tags/3/members"),
              FakeReply::ok(R"([{"accid":"ov1"},{"accid":"ov2","nickname":5}])"));
    EXPECT_THROW(runTask(client.contactTagMembers(token, QString(), 3)), JsonParseError);
}

// A saved tag must come back with a real id: anything else fails with a text the dialog shows.
TEST_F(ContactTagEndpoints, SaveWithoutUsableTagFails)
{
    // The unusable ids take several routes: missing, zero, negative, a text that reads as 0, and
    // 0.5, which truncates to 0.
    const char *replies[] = {"null", "[]", R"("ok")", "7", "{}", R"({"id":0,"name":"a"})",
                             R"({"id":-3,"name":"a"})", R"({"id":"5","name":"a"})", R"({"id":0.5})"};
    for (const char *data : replies) {
        // Registered again on each round, so the newest reply for a route has to replace the
        // earlier one.
        server.on(QStringLiteral("POST /api/v1/friends/tags"), FakeReply::ok(data));
        server.on(QStringLiteral("PATCH /api/v1/friends/tags/4"), FakeReply::ok(data));
        // Round 0 creates and round 1 renames, so both calls face the same reply.
        for (int rename = 0; rename < 2; ++rename) {
            try {
                runTask(rename ? client.contactTagRename(token, QStringLiteral("a"), 4)
                               : client.contactTagCreate(token, QStringLiteral("a")));
                // Reached only when no exception was thrown; it records the failure and lets the
                // remaining replies run.
                ADD_FAILURE() << data << " handed out a tag";
            } catch (const CoreException &e) {
                EXPECT_FALSE(e.message().isEmpty()) << data;
            }
        }
    }
    // An id written as 12.0 is still whole and positive, so it is accepted as 12.
    server.on(QStringLiteral("POST /api/v1/friends/tags"),
              FakeReply::ok(R"({"id":12.0,"name":"好友","member_count":0})"));
    EXPECT_EQ(runTask(client.contactTagCreate(token, QStringLiteral("好友"))),
              (ContactTag{12, QStringLiteral("好友"), 0}));
    EXPECT_EQ(server.last().body, QByteArray(R"({"name":"好友"})"));
}

} // namespace
} // namespace orvane
