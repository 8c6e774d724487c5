/*
 * Checks how profile, user card, limits and sticker JSON is read, and how the client methods that
 * carry them build their requests. The plain tests feed literal JSON to the parsers and fix which
 * keys tolerate a wrong type and which throw. The fixture tests register a reply for a route on a
 * local fake server, run the client call to its end with runTask, then inspect the result and the
 * request the server recorded last. A route has to be registered before the call that uses it.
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

// The server must be declared before the client, because members are built in declaration order
// and the client's initialiser reads server.baseUrl(). GoogleTest builds a new fixture for each
// test, so routes and recorded requests do not carry over.
class ProfileEndpoints : public ::testing::Test
{
protected:
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");
};

TEST(ProfileInfo, DisplayNameAndLenientKeys)
{
    // A blank name falls back by account: with an accid the result is "用户", without one "未登录". A
    // nickname of the wrong type, such as 7, counts as missing and does not throw.
    const struct
    {
        const char *json;
        const char *expected;
    } cases[] = {
        {R"({"accid":"ov1234567","nickname":"  "})", "用户"},
        {R"({"nickname":""})", "未登录"},
        {R"({"accid":"ov1234567","nickname":" 小王 "})", "小王"},
        {R"({"accid":"ov1234567","nickname":7})", "用户"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProfileInfo::fromJson(Json::parse(c.json)).displayName().toStdString(), c.expected) << c.json;

    // Texts are trimmed and an empty one becomes unset, a fractional gender loses its fraction
    // (1.9 gives 1), and a birthday that is a number is dropped.
    const ProfileInfo p = ProfileInfo::fromJson(
        Json::parse(R"({"accid":"u","signature":" hi ","gender":1.9,"birthday":3,"region":"","area":" 杭州 "})"));
    EXPECT_EQ(p.signature, QStringLiteral("hi"));
    EXPECT_EQ(p.gender, 1);
    EXPECT_FALSE(p.birthday.has_value());
    EXPECT_FALSE(p.region.has_value());
    EXPECT_EQ(p.area, QStringLiteral("杭州"));
    EXPECT_FALSE(ProfileInfo::fromJson(Json::parse(R"({"gender":"1"})")).gender.has_value());
    // The account id is the strict key here: a wrong type throws, where a numeric nickname is
    // merely ignored.
    EXPECT_THROW(ProfileInfo::fromJson(Json::parse(R"({"accid":5})")), JsonParseError);
}

TEST(UserCard, GenderAndStrictKeys)
{
    // The fraction is dropped first and the result must lie in 0 to 2, so 1.7 gives 1 while 3 and
    // -1 give nothing. 8589934593 is 2 * 2^32 + 1: cut to 32 bits before the range check it would
    // pass as 1, so the check has to come before the narrowing.
    const struct
    {
        const char *gender;
        std::optional<int> expected;
    } cases[] = {{"2.0", 2}, {"0", 0}, {"1.7", 1}, {"3", std::nullopt}, {"-1", std::nullopt},
                 {"\"1\"", std::nullopt}, {"true", std::nullopt}, {"8589934593", std::nullopt}};
    for (const auto &c : cases) {
        // The table text is pasted in unquoted, which lets one column hold numbers, a boolean and,
        // with its own quotes, a string.
        const Json map = Json::parse(std::string(R"({"accid":"u","gender":)") + c.gender + "}");
        EXPECT_EQ(UserCard::fromJson(map).gender, c.expected) << c.gender;
    }

    // The card keeps the spaces in "sign", unlike the profile's signature, but a blank email
    // becomes unset. A flag must be a real boolean, so "starred":1 reads as false. The trimmed
    // remark wins over the nickname as the display name.
    const UserCard card = UserCard::fromJson(Json::parse(
        R"({"accid":"u1","nickname":"Lee","sign":" s ","email":"  ","friend":true,"starred":1,"remark":" 老李 "})"));
    EXPECT_EQ(card.sign, QStringLiteral(" s "));
    EXPECT_FALSE(card.email.has_value());
    EXPECT_TRUE(card.isFriend);
    EXPECT_FALSE(card.starred);
    EXPECT_EQ(card.displayName(), QStringLiteral("老李"));
    // A nickname equal to the account id counts as no name, so the generic text is shown and not
    // the id.
    EXPECT_EQ(UserCard::fromJson(Json::parse(R"({"accid":"u1","nickname":"u1"})")).displayName(), QStringLiteral("用户"));
    // These four keys throw on a wrong type; email, remark and friend below are read leniently, so
    // a bad value there does not lose the whole card.
    for (const char *bad : {R"({"accid":1})", R"({"nickname":2})", R"({"avatar_url":[]})", R"({"sign":{}})"})
        EXPECT_THROW(UserCard::fromJson(Json::parse(bad)), JsonParseError) << bad;
    EXPECT_NO_THROW(UserCard::fromJson(Json::parse(R"({"email":1,"remark":2,"friend":"yes"})")));
}

TEST(MyLimits, PcDaysOnlyWhenAtLeastOne)
{
    // The fraction is dropped (7.8 gives 7) and a value below 1 means no limit is known. A "level"
    // that is missing or is a list gives the same unset result, not an error.
    const struct
    {
        const char *json;
        std::optional<int> expected;
    } cases[] = {
        {R"({"level":{"pc_days":30}})", 30},   {R"({"level":{"pc_days":7.8}})", 7},
        {R"({"level":{"pc_days":0}})", std::nullopt}, {R"({"level":{"pc_days":"30"}})", std::nullopt},
        {R"({"level":[30]})", std::nullopt},   {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MyLimits::fromJson(Json::parse(c.json)).pcDays, c.expected) << c.json;
}

TEST(SelfAccountLine, TrimsAndDropsBlank)
{
    EXPECT_EQ(selfAccountLine(QStringLiteral(" a@b.example ")), QStringLiteral("a@b.example"));
    // Blank and absent input end alike as std::nullopt, so a caller has one case to test.
    EXPECT_FALSE(selfAccountLine(QStringLiteral("  ")).has_value());
    EXPECT_FALSE(selfAccountLine(std::nullopt).has_value());
}

TEST(StickerItem, ListKeepsOnlyUsableEntries)
{
    // Two of the six entries survive. An empty url, a quoted id, a bare number and a missing id
    // each drop just their own entry; id 4.9 becomes 4, and the url keeps its spaces.
    const QList<StickerItem> items = parseStickerList(Json::parse(
        R"([{"id":1,"url":" a.png "},{"id":2,"url":""},{"id":"3","url":"c.png"},5,{"id":4.9,"url":"d.png"},{"url":"e.png"}])"));
    EXPECT_EQ(items, (QList<StickerItem>{{1, QStringLiteral(" a.png ")}, {4, QStringLiteral("d.png")}}));
    // An object in place of the list gives an empty list and no exception.
    EXPECT_TRUE(parseStickerList(Json::parse(R"({"items":[{"id":1,"url":"a"}]})")).isEmpty());
}

TEST_F(ProfileEndpoints, PatchSendsOnlyTheGivenKeysInOrder)
{
    server.on(QStringLiteral("PATCH /api/v1/me/profile"), FakeReply::ok(R"({"accid":"u1","nickname":" N "})"));
    // An unset field leaves its key out, while an empty string or a gender of 0 is a real value
    // and is sent. With nothing set the body is still an object, {}.
    const struct
    {
        std::optional<QString> nickname, signature;
        std::optional<int> gender;
        std::optional<QString> birthday, region, area;
        const char *body;
    } cases[] = {
        {QStringLiteral("N"), QStringLiteral(""), {}, {}, {}, {}, R"({"nickname":"N","signature":""})"},
        {{}, {}, 2, {}, {}, {}, R"({"gender":2})"},
        {{}, {}, {}, {}, QStringLiteral("浙江"), {}, R"({"region":"浙江"})"},
        {QStringLiteral("a"), QStringLiteral("b"), 0, QStringLiteral("2000-01-02"), QStringLiteral("r"),
         QStringLiteral("x"),
         R"({"nickname":"a","signature":"b","gender":0,"birthday":"2000-01-02","region":"r","area":"x"})"},
        {{}, {}, {}, {}, {}, {}, R"({})"},
    };
    for (const auto &c : cases) {
        const ProfileInfo after =
            runTask(client.patchProfile(token, c.nickname, c.signature, c.gender, c.birthday, c.region, c.area));
        // Comparing raw bytes also fixes the key order and the lack of spaces, which a comparison
        // of parsed JSON would not notice.
        EXPECT_EQ(server.last().body, QByteArray(c.body));
        EXPECT_EQ(after.nickname, QStringLiteral("N"));
    }
    EXPECT_EQ(server.last().header("authorization"), QByteArray("Bearer tok"));
}

TEST_F(ProfileEndpoints, AvatarFallsBackToTheAddressSent)
{
    // The replies are used up in order, one per call. Only the first holds a usable address; null
    // in the second and a list in the third make the client return the address it sent.
    server.on(QStringLiteral("PUT /api/v1/me/avatar"),
              QList<FakeReply>{FakeReply::ok(R"({"avatar_url":"https://cdn.example/kept.png"})"),
                               FakeReply::ok(R"({"avatar_url":null})"), FakeReply::ok("[1]")});
    const QString sent = QStringLiteral("https://cdn.example/sent.png");
    EXPECT_EQ(runTask(client.setAvatarUrl(sent, token)), QStringLiteral("https://cdn.example/kept.png"));
    EXPECT_EQ(server.last().body, QByteArray(R"({"avatar_url":"https://cdn.example/sent.png"})"));
    EXPECT_EQ(runTask(client.setAvatarUrl(sent, token)), sent);
    EXPECT_EQ(runTask(client.setAvatarUrl(sent, token)), sent);
}

TEST_F(ProfileEndpoints, UserCardPathIsEncodedAndTeamSentOnlyWhenGiven)
{
    // The "/" and "?" of the id must travel as %2F and %3F; unescaped, they would add a path
    // segment and start the query.
    server.on(QStringLiteral("GET /api/v1/users/a%2Fb%3Fc/card"), FakeReply::ok(R"({"accid":"a/b?c","gender":1})"));
    const UserCard card = runTask(client.userCard(QStringLiteral("a/b?c"), token, QStringLiteral(" t1 ")));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/users/a%2Fb%3Fc/card"));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("source_team_id=t1"));
    EXPECT_EQ(card.gender, 1);
    // A team id of spaces is trimmed to nothing, and then the parameter is left out altogether,
    // not sent empty.
    runTask(client.userCard(QStringLiteral("a/b?c"), token, QStringLiteral("  ")));
    EXPECT_TRUE(server.last().rawQuery.isEmpty());

    // An empty account id has to fail before anything is sent: status 0 stands for a failure
    // without an HTTP status, and the unchanged request count shows the server was not asked.
    const auto before = server.requests().size();
    try {
        runTask(client.userCard(QString(), token, QString()));
        ADD_FAILURE() << "an empty account id must be refused";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 0);
    }
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(ProfileEndpoints, LimitsAndPushSwitch)
{
    server.on(QStringLiteral("GET /api/v1/me/limits"), FakeReply::ok(R"({"level":{"pc_days":30}})"));
    EXPECT_EQ(runTask(client.myLimits(token)).pcDays, 30);
    // Registering the route again replaces its earlier reply. A body of null must read as no
    // limit, not as a failure.
    server.on(QStringLiteral("GET /api/v1/me/limits"), FakeReply::ok("null"));
    EXPECT_FALSE(runTask(client.myLimits(token)).pcDays.has_value());

    server.on(QStringLiteral("PATCH /api/v1/me/push-desktop"), FakeReply::ok());
    runTask(client.setPushDesktopOnline(token, false));
    EXPECT_EQ(server.last().body, QByteArray(R"({"need":false})"));
}

TEST_F(ProfileEndpoints, StickerListAddAndDelete)
{
    server.on(QStringLiteral("GET /api/v1/me/stickers"),
              QList<FakeReply>{FakeReply::ok(R"([{"id":3,"url":"a"},{"id":4}])"), FakeReply::ok(R"({"id":3})")});
    // The entry without a url is dropped here as well, and the second reply, an object where a
    // list belongs, gives an empty list.
    EXPECT_EQ(runTask(client.stickersList(token)), (QList<StickerItem>{{3, QStringLiteral("a")}}));
    EXPECT_TRUE(runTask(client.stickersList(token)).isEmpty());

    server.on(QStringLiteral("POST /api/v1/me/stickers"),
              QList<FakeReply>{FakeReply::ok(R"({"id":8,"url":"u8"})"), FakeReply::ok(R"({"id":9,"url":""})")});
    EXPECT_EQ(runTask(client.stickerAdd(token, QStringLiteral("u8"))), (StickerItem{8, QStringLiteral("u8")}));
    EXPECT_EQ(server.last().body, QByteArray(R"({"url":"u8"})"));
    try {
        // The server answers this call with success, but the sticker it returns has an empty url.
        // The client must turn that into a failure of its own, hence status 0 with a fixed
        // message.
        runTask(client.stickerAdd(token, QStringLiteral("u9")));
        ADD_FAILURE() << "an unusable sticker must fail";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(e.message(), QStringLiteral("登记失败"));
    }

    server.on(QStringLiteral("DELETE /api/v1/me/stickers/42"), FakeReply::ok());
    runTask(client.stickerDelete(token, 42));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/me/stickers/42"));
}

} // namespace
} // namespace orvane
