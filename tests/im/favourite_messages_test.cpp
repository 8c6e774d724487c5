#include "im/favourites/favourite_messages.h"
#include "im/favourites/favourite_source_hints.h"

#include "core/api/io_core_client.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_collections.h"
#include "imsdk_standin/standin_nim_sdk.h"

#include "fake_server.h"
#include "manual_time.h"
#include "nim_session_fixture.h"
#include "run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// The fixed ids make expected keys easy to work out: c-1 while the client id is there, then 9001,
// then m42 from the local id.
ChatMessage favouriteMessageOf(const char *kind, const QString &body)
{
    ChatMessage m;
    m.id = 42;
    m.kind = QString::fromLatin1(kind);
    m.body = body;
    m.clientMsgId = QStringLiteral("c-1");
    m.serverMsgId = QStringLiteral("9001");
    return m;
}

// The kind is always image here; a test that wants another kind with media overwrites it
// afterwards.
ChatMessage favouriteImageAt(const QString &url, const QString &body = QStringLiteral("[图片]"))
{
    ChatMessage m = favouriteMessageOf("image", body);
    ChatMedia media;
    media.url = url;
    m.media = media;
    return m;
}

// The pair of flags picks the text and the placeholder flag only adds the suffix, so each row is
// checked both with and without it.
TEST(FavoriteSnack, OutcomeTable)
{
    const QString suffix = QStringLiteral("（占位消息只存了摘要，没有原文件）");
    const struct
    {
        bool sdk;
        bool core;
        QString text;
    } cases[] = {
        {true, true, "已收藏"},
        {false, true, "已放入我的收藏（云信收藏未同步）"},
        {true, false, "已收藏到云信（我的收藏未写入）"},
        {false, false, "收藏没有成功"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(favoriteSnack({c.sdk, c.core}, false), c.text);
        // Nothing was saved: there is nothing to qualify.
        EXPECT_EQ(favoriteSnack({c.sdk, c.core}, true), c.sdk || c.core ? c.text + suffix : c.text);
    }
}

TEST(FavoriteRules, CollectionTypesAndKeys)
{
    // Kinds without a type of their own, here card and the empty string, fall back to 1001, the
    // same as text.
    const std::pair<const char *, int> types[] = {{"image", 1002}, {"audio", 1003}, {"video", 1004}, {"file", 1005},
                                                  {"location", 1006}, {"text", 1001}, {"card", 1001}, {"", 1001}};
    for (const auto &[kind, type] : types)
        EXPECT_EQ(collectionTypeOf(QString::fromLatin1(kind)), type) << kind;

    // The ids are taken away one at a time, so each check shows the next fallback in the order
    // client id, server id, local id.
    ChatMessage m = favouriteMessageOf("text", QStringLiteral("hi"));
    EXPECT_EQ(favoriteUniqueKey(m), QStringLiteral("c-1"));
    m.clientMsgId.clear();
    EXPECT_EQ(favoriteUniqueKey(m), QStringLiteral("9001"));
    // A server id that is present but empty must count as missing, just like the reset one below;
    // otherwise the key would be an empty string.
    m.serverMsgId = QString();
    EXPECT_EQ(favoriteUniqueKey(m), QStringLiteral("m42"));
    m.serverMsgId.reset();
    EXPECT_EQ(favoriteUniqueKey(m), QStringLiteral("m42"));
    // The whole text is compared, so field order counts too. A cleared client id is written as an
    // empty string, while an absent server id becomes null.
    EXPECT_EQ(favoriteCollectionData(m, true),
              QStringLiteral(R"({"kind":"text","body":"hi","client_msg_id":"",)"
                             R"("server_msg_id":null,"placeholder":true})"));
}

TEST(FavoriteRules, CorePayload)
{
    // Takes url and content first, unlike the struct, whose order is type, source, content, url.
    // Each expected row sets exactly one of the two.
    auto payload = [](std::optional<QString> url, std::optional<QString> content, const char *type,
                      const char *source) {
        return FavoriteCorePayload{QString::fromLatin1(type), QString::fromLatin1(source), std::move(content),
                                   std::move(url)};
    };
    // Starts as an image and only then becomes a file; the blanks around the path must be gone
    // from the payload.
    ChatMessage file = favouriteImageAt(QStringLiteral(" /files/a/r.pdf "), QStringLiteral("[文件] r.pdf"));
    file.kind = QStringLiteral("file");
    // An http or https address or a /files/ path is sent as url with the message's own type. Other
    // paths and schemes, such as /home/me/p.png or ftp, turn the favourite into text that carries
    // the trimmed body, or the kind when the body is blank. The source is kept only when it is
    // exactly "group"; "Group" and the empty string become "chat".
    const struct
    {
        ChatMessage message;
        const char *source;
        FavoriteCorePayload expected;
    } cases[] = {
        {favouriteImageAt(QStringLiteral(" https://nos.example/p.png ")), "group",
         payload(QStringLiteral("https://nos.example/p.png"), std::nullopt, "image", "group")},
        {favouriteImageAt(QStringLiteral("http://x.example/p.png")), "chat",
         payload(QStringLiteral("http://x.example/p.png"), std::nullopt, "image", "chat")},
        {file, "Group", payload(QStringLiteral("/files/a/r.pdf"), std::nullopt, "file", "chat")},
        {favouriteImageAt(QStringLiteral("/home/me/p.png")), "group",
         payload(std::nullopt, QStringLiteral("[图片]"), "text", "group")},
        {favouriteImageAt(QStringLiteral("ftp://x.example/p.png"), QStringLiteral("  ")), "",
         payload(std::nullopt, QStringLiteral("image"), "text", "chat")},
        {favouriteMessageOf("text", QStringLiteral("  你好 ")), "chat",
         payload(std::nullopt, QStringLiteral("你好"), "text", "chat")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(favoriteCorePayload(c.message, QString::fromLatin1(c.source)), c.expected)
            << c.message.body.toStdString();
}

TEST(FavoriteSourceHints, RememberedPerFavouriteForTheRun)
{
    // Holds only while nothing else in the same process has remembered a source for 501.
    EXPECT_FALSE(favoriteSourceHintOf(501));
    rememberFavoriteSource(501, 1'000, QStringLiteral("  项目群 "));
    EXPECT_EQ(favoriteSourceHintOf(501), (FavoriteSourceHint{QStringLiteral("项目群"), 1'000}));
    // A second call replaces the whole hint: the missing time overwrites 1'000 instead of leaving
    // it in place.
    rememberFavoriteSource(501, std::nullopt, QStringLiteral("小王"));
    EXPECT_EQ(favoriteSourceHintOf(501), (FavoriteSourceHint{QStringLiteral("小王"), std::nullopt}));
    rememberFavoriteSource(501, 2'000, QStringLiteral("   ")); // a blank name keeps the old hint
    EXPECT_EQ(favoriteSourceHintOf(501)->sourceName, QStringLiteral("小王"));
    // Ids of zero or below are ignored, even with a valid name and time.
    rememberFavoriteSource(0, 1'000, QStringLiteral("群"));
    rememberFavoriteSource(-3, 1'000, QStringLiteral("群"));
    EXPECT_FALSE(favoriteSourceHintOf(0));
    EXPECT_FALSE(favoriteSourceHintOf(-3));
}

// Members are built in declaration order, and the order matters: the service needs the clock, the
// SDK needs both, and the client needs the server's base URL.
class FavouriteMessage : public ::testing::Test
{
protected:
    // Leaves the SDK initialised, logged in and synced before a test body runs. It uses EXPECT
    // because the ASSERT macros cannot be used in a constructor.
    FavouriteMessage()
    {
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-fav");
        options.sdkRootDir = QStringLiteral("/tmp/nim-favourite-test");
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        // The spy is connected before the login, since a signal sent during the login would
        // otherwise be missed.
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok());
        EXPECT_TRUE(test::spinUntil([&] { return synced.count() >= 1; }));
    }

    // Runs the whole save to its end; the defaults give a named group source, so a test passes a
    // blank name when it wants no hint.
    FavoriteOutcome favourite(const ChatMessage &message, const QString &sourceName = QStringLiteral("项目群"),
                              std::optional<Instant> messageAt = 1'700'000'000'000'000)
    {
        return runTask(favoriteMessage(&sdk, QStringLiteral("sess"), client, message, messageAt,
                                       QStringLiteral("group"), sourceName));
    }

    // Reads the service's own list instead of asking the SDK, so it shows what really arrived
    // there.
    QList<NimCollection> collection() const { return service->collections().list(QStringLiteral("ov1")); }
    // Looks at the latest request of any route, so it must be read before another call reaches the
    // server.
    Json createdBody() const { return Json::parse(server.last().body.toStdString()); }

    test::NimSessionLogCapture log;
    test::ManualTime time;
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(QStringLiteral("app-key-fav"), time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
    test::FakeServer server;
    std::shared_ptr<IoCoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    const QString createRoute = QStringLiteral("POST /api/v1/favorites");
};

TEST_F(FavouriteMessage, SavedInBothPlacesAndRemembered)
{
    server.on(createRoute, FakeReply::ok(R"({"id":811,"fav_type":"image"})"));
    const FavoriteOutcome outcome = favourite(favouriteImageAt(QStringLiteral("https://nos.example/p.png")));
    EXPECT_EQ(outcome, (FavoriteOutcome{true, true}));
    EXPECT_EQ(favoriteSnack(outcome, false), QStringLiteral("已收藏"));

    ASSERT_EQ(collection().size(), 1);
    const NimCollection item = collection().first();
    EXPECT_EQ(item.collectionType, 1002);
    EXPECT_EQ(item.uniqueId, QStringLiteral("c-1"));
    EXPECT_FALSE(item.serverExtension);
    EXPECT_EQ(item.collectionData, QStringLiteral(R"({"kind":"image","body":"[图片]","client_msg_id":"c-1",)"
                                                  R"("server_msg_id":"9001","placeholder":false})"));

    // The client id of the favourite is "msg-" plus the unique key c-1. The url is set, so no
    // content is sent.
    EXPECT_EQ(createdBody(), Json::parse(R"({"fav_type":"image","client_fav_id":"msg-c-1","title":"[图片]",
                                             "url":"https://nos.example/p.png","source":"group"})"));
    // The hint is filed under 811, the id from the server's answer, not under an id of the
    // message.
    EXPECT_EQ(favoriteSourceHintOf(811), (FavoriteSourceHint{QStringLiteral("项目群"), 1'700'000'000'000'000}));
}

TEST_F(FavouriteMessage, LongBodiesAreCutForTitleAndCollectionOnly)
{
    // An answer with nothing but an id is enough for the core side to count as saved.
    server.on(createRoute, FakeReply::ok(R"({"id":812})"));
    // 5000 characters, with the change of letter exactly at the cut: one b in the title or
    // collection would mean more than 4000 were kept.
    const QString body = QString(4000, QLatin1Char('a')) + QString(1000, QLatin1Char('b'));
    ChatMessage m = favouriteMessageOf("text", body);
    // Without client and server ids both sides must fall back to the local id, giving m42 and
    // msg-m42.
    m.clientMsgId.clear();
    m.serverMsgId.reset();
    EXPECT_EQ(favourite(m, QStringLiteral("  ")), (FavoriteOutcome{true, true}));

    const Json data = Json::parse(collection().first().collectionData.toStdString());
    EXPECT_EQ(qs(data["body"].get<std::string>()), body.left(4000));
    EXPECT_TRUE(data["server_msg_id"].is_null());
    EXPECT_EQ(collection().first().uniqueId, QStringLiteral("m42"));

    const Json sent = createdBody();
    EXPECT_EQ(sent["client_fav_id"], "msg-m42");
    EXPECT_EQ(qs(sent["title"].get<std::string>()), body.left(4000));
    // The content carries all 5000 characters, so the cut title loses nothing on the core side.
    EXPECT_EQ(qs(sent["content"].get<std::string>()), body);
    EXPECT_EQ(sent["fav_type"], "text");
    EXPECT_FALSE(favoriteSourceHintOf(812)); // a blank source name is not remembered
}

TEST_F(FavouriteMessage, EachSideFailsOnItsOwn)
{
    // An image message without media, which is what makes the collection data say placeholder
    // true.
    ChatMessage placeholder = favouriteMessageOf("image", QStringLiteral("[图片]"));
    const QString suffix = QStringLiteral("（占位消息只存了摘要，没有原文件）");
    // An empty im leaves the SDK unscripted, so its save goes through. The rows cover a reported
    // SDK error, a core error, and an SDK call that throws while the core refuses.
    const struct
    {
        std::optional<NimScriptedAnswer> im;
        FakeReply core;
        FavoriteOutcome outcome;
        QString snack;
        QString logged;
    } cases[] = {
        {NimScriptedAnswer::failure(500, "busy"), FakeReply::ok(R"({"id":813})"), {false, true},
         "已放入我的收藏（云信收藏未同步）" + suffix, "收藏 code=500 desc=busy"},
        {std::nullopt, FakeReply::json(500, R"({"code":500,"message":"服务繁忙"})"), {true, false},
         "已收藏到云信（我的收藏未写入）" + suffix, "收藏 code="},
        {NimScriptedAnswer::throwing(408, "offline"), FakeReply::json(422, R"({"code":422,"message":"no"})"),
         {false, false}, "收藏没有成功", "收藏 code=408"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new client id in each round, p-1 to p-3, keeps one round's unique key from meeting
        // another's.
        placeholder.clientMsgId = QStringLiteral("p-%1").arg(++n);
        // A scripted answer serves one call: round 2 adds none, and its SDK save succeeds after
        // the failure of round 1.
        if (c.im)
            sdk.script().add(NimOp::AddCollection, *c.im);
        server.on(createRoute, c.core);
        // Counted before the call because the second row's prefix also matches the line logged in
        // the first round; only a rise proves a new one.
        const int logged = log.count(c.logged);
        const FavoriteOutcome outcome = favourite(placeholder);
        EXPECT_EQ(outcome, c.outcome) << n;
        EXPECT_EQ(favoriteSnack(outcome, true), c.snack) << n;
        EXPECT_GT(log.count(c.logged), logged) << c.logged.toStdString();
    }
    EXPECT_EQ(server.count(createRoute), 3); // the server is asked whatever the IM service said
    // Only round 2 got through to the IM service, so one item is left from three attempts.
    EXPECT_EQ(collection().size(), 1);
    const Json data = Json::parse(collection().first().collectionData.toStdString());
    EXPECT_EQ(data["placeholder"], true);
    // The hint depends on the core side alone: round 1 failed in the SDK but received the id 813.
    EXPECT_TRUE(favoriteSourceHintOf(813));
}

} // namespace
} // namespace orvane
