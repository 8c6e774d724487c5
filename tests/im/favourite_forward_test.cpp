#include "im/favourites/favourite_forward.h"

#include "core/transport/core_exception.h"
#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "core/base/md5.h"
#include "imsdk/nim_failure.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_storage_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_files.h"
#include "imsdk_standin/standin_nim_sdk.h"

#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

const QString kForwardBase = QStringLiteral("https://orvane.example");

QString forwardComplete(const QString &path)
{
    return path.startsWith(QStringLiteral("https://")) || path.startsWith(QStringLiteral("http://"))
        ? path
        : kForwardBase + path;
}

FavoriteItem forwardFavourite(const char *type, std::optional<QString> title, std::optional<QString> url)
{
    FavoriteItem f;
    // The id shows up again in the posted client message id, which starts with "fav7-".
    f.id = 7;
    f.favType = QString::fromLatin1(type);
    f.title = std::move(title);
    f.url = std::move(url);
    return f;
}

// A PNG header of the given size, padded to `total` bytes.
QByteArray forwardPng(int width, int height, qsizetype total = 64)
{
    // The length is given because the literal holds zero bytes, where a plain string constructor
    // would stop. It covers 8 signature bytes, 4 length bytes and the 4 letters of IHDR.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width and then height, each as four bytes with the highest first: 640 is written as 00 00 02
    // 80.
    for (const int side : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char((side >> shift) & 0xff));
    }
    // The header takes 24 bytes, so the default total of 64 adds 40 zeros. There is no picture
    // data, which is enough for code that reads just the dimensions.
    png.append(QByteArray(total - png.size(), '\0'));
    return png;
}

// Returns the message of the StateError the builder throws. A text fallback is not a failure and
// gives "no failure"; other exceptions pass through to the test.
QString forwardFailureText(const FavoriteItem &favourite)
{
    try {
        buildFavoriteForward(&forwardComplete, QByteArray("x"), favourite);
    } catch (const StateError &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

TEST(ChatMediaUrl, AllowList)
{
    // Addresses must be https. On the service's domain the host label has to match, so "nim-nosdn"
    // passes but "fakenos" does not. On the brand's hosts the path must be "/files" itself or lie
    // under "/files/", which rules out "/filesx". Surrounding spaces, capitals in the host and a
    // port do not matter.
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://nos.im-service.example/a/1/p.png", true},
        {" https://cdn.NOSDN.im-service.example/x ", true},
        {"https://nim-nosdn.im-service.example", true},
        {"http://nos.im-service.example/a/1/p.png", false},
        {"https://fakenos.im-service.example/p.png", false},
        {"https://orvane.example/files/p.png", true},
        {"https://orvane.example/files", true},
        {"https://media.api.orvane.example/files/a/b.pdf", true},
        {"https://orvane.example/filesx/p.png", false},
        {"https://orvane.example/other/p.png", false},
        {"https://orvane.example/files/../admin/p.png", false},
        {"https://orvane.example/files/%2e%2e/admin", false},
        {"https://notorvane.example/files/p.png", false},
        {"http://orvane.example/files/p.png", false},
        {"ftp://orvane.example/files/p.png", false},
        {"/files/p.png", false},
        {"https:///files/p.png", false},
        {"", false},
        {"https://orvane.example:8443/files/p.png", true},
    };
    // Parent steps are refused both as ".." and as "%2e%2e", since either could lead out of
    // "/files" once resolved. A bare path or an address without a host is refused too, so a
    // favourite's relative path has to be completed before this check.
    for (const auto &c : cases)
        EXPECT_EQ(chatMediaUrlAllowed(QString::fromUtf8(c.url)), c.allowed) << c.url;
}

TEST(ForwardFileName, TitleOrUrlName)
{
    // A trimmed title comes first and borrows the address's extension if it has none of its own. A
    // title with a slash or backslash is dropped for the last part of the address, and an address
    // ending in a slash gives "file". In "报告." the final dot is no extension, so ".pdf" is added
    // in lower case and two dots remain.
    const struct
    {
        std::optional<QString> title;
        const char *url;
        const char *name;
    } cases[] = {
        {QStringLiteral(" 季度报告 "), "/files/x/abc.pdf", "季度报告.pdf"},
        {QStringLiteral("报告.docx"), "/files/x/abc.pdf", "报告.docx"},
        {QStringLiteral("报告"), "/files/x/abc", "报告"},
        {QStringLiteral("a/b"), "/files/x/abc.pdf", "abc.pdf"},
        {QStringLiteral("a\\b.txt"), "/files/x/abc.pdf", "abc.pdf"},
        {QStringLiteral("  "), "/files/x/abc.pdf", "abc.pdf"},
        {std::nullopt, "https://orvane.example/files/", "file"},
        {QStringLiteral("报告."), "/files/x/abc.PDF", "报告..pdf"},
    };
    for (const auto &c : cases) {
        const FavoriteItem f = forwardFavourite("file", c.title, QString::fromUtf8(c.url));
        EXPECT_EQ(forwardFileName(f, QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
    }
}

TEST(FavoriteForwardDraft, TextAndLink)
{
    FavoriteItem text = forwardFavourite("text", QStringLiteral("t"), std::nullopt);
    // The spaces and the line break around the text are there to show that the draft does not trim
    // it.
    text.content = QStringLiteral("  原文 \n");
    const FavoriteForwardDraft textDraft = buildFavoriteForward(&forwardComplete, std::nullopt, text);
    EXPECT_EQ(textDraft.kind, QStringLiteral("text"));
    EXPECT_EQ(textDraft.text, QStringLiteral("  原文 \n")); // as stored
    EXPECT_FALSE(textDraft.fallback);

    const FavoriteItem link =
        forwardFavourite("link", QStringLiteral("  标题 "), QStringLiteral(" https://a.example/x "));
    EXPECT_EQ(buildFavoriteForward(&forwardComplete, std::nullopt, link).text,
              QStringLiteral("标题\nhttps://a.example/x"));
    // A blank title is left out together with its line break, so the message does not start with
    // an empty line.
    const FavoriteItem bare = forwardFavourite("link", QStringLiteral("   "), QStringLiteral(" https://a.example/x "));
    EXPECT_EQ(buildFavoriteForward(&forwardComplete, std::nullopt, bare).text, QStringLiteral("https://a.example/x"));
}

TEST(FavoriteForwardDraft, NothingToSend)
{
    FavoriteItem blankText = forwardFavourite("text", QStringLiteral("t"), std::nullopt);
    blankText.content = QStringLiteral(" \n ");
    // Blank text or a blank address counts as missing. The last two rows do have an address, so it
    // is the type alone that gets them refused.
    const struct
    {
        FavoriteItem favourite;
        const char *text;
    } cases[] = {
        {forwardFavourite("text", QStringLiteral("t"), std::nullopt), "这条收藏没有正文"},
        {blankText, "这条收藏没有正文"},
        {forwardFavourite("link", QStringLiteral("t"), QStringLiteral("  ")), "这条收藏没有链接"},
        {forwardFavourite("image", QStringLiteral("t"), QStringLiteral(" ")), "这条收藏没有文件地址"},
        {forwardFavourite("file", QStringLiteral("t"), std::nullopt), "这条收藏没有文件地址"},
        {forwardFavourite("moment", QStringLiteral("t"), QStringLiteral("/files/a")), "这条收藏不能转发"},
        {forwardFavourite("", QStringLiteral("t"), QStringLiteral("/files/a")), "这条收藏不能转发"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(forwardFailureText(c.favourite), QString::fromUtf8(c.text)) << c.favourite.favType.toStdString();
}

TEST(FavoriteForwardDraft, MediaFallsBackToText)
{
    // Each row breaks one condition. The first has a valid picture, so the address is what fails.
    // Missing and empty bytes give the same reason, since there is nothing to compute an md5 from.
    // The fourth is a single byte over the limit, "p_g" and a missing extension break the same
    // rule, and a width of 0 counts as no width.
    const struct
    {
        const char *type;
        const char *url;
        std::optional<QByteArray> bytes;
        const char *reason;
    } cases[] = {
        {"image", "http://orvane.example/files/p.png", forwardPng(2, 2), "url 不在聊天媒体白名单"},
        {"image", "/files/p.png", std::nullopt, "读不到文件内容，无法补齐 md5"},
        {"file", "/files/p.png", QByteArray(), "读不到文件内容，无法补齐 md5"},
        {"image", "/files/p.png", forwardPng(2, 2, kForwardImageMaxBytes + 1), "超过聊天大小上限"},
        {"file", "/files/p.p_g", QByteArray("data"), "扩展名不符合聊天文件规则"},
        {"file", "/files/noext", QByteArray("data"), "扩展名不符合聊天文件规则"},
        {"image", "/files/p.png", QByteArray("not an image"), "图片缺少可解析的宽高"},
        {"image", "/files/p.png", forwardPng(0, 5), "图片缺少可解析的宽高"},
    };
    for (const auto &c : cases) {
        const QString url = QString::fromUtf8(c.url);
        const FavoriteItem f = forwardFavourite(c.type, QStringLiteral(" 图 "), url);
        const FavoriteForwardDraft draft = buildFavoriteForward(&forwardComplete, c.bytes, f);
        EXPECT_EQ(draft.kind, QStringLiteral("text")) << c.reason;
        EXPECT_TRUE(draft.fallback) << c.reason;
        EXPECT_EQ(draft.reason, QString::fromUtf8(c.reason)) << c.url;
        // The fallback still lets the recipient open the media: the trimmed title, then the
        // completed address on its own line.
        EXPECT_EQ(draft.text, QStringLiteral("图\n") + forwardComplete(url)) << c.reason;
        EXPECT_FALSE(draft.media) << c.reason;
    }
    // Without a title the address stands alone.
    const FavoriteItem untitled = forwardFavourite("image", std::nullopt, QStringLiteral("/files/p.png"));
    EXPECT_EQ(buildFavoriteForward(&forwardComplete, std::nullopt, untitled).text,
              QStringLiteral("https://orvane.example/files/p.png"));
}

TEST(FavoriteForwardDraft, ImageAtTheLimitIsResentAsMedia)
{
    // Exactly the maximum size, which is still accepted; one byte more falls back to text in the
    // test above.
    const QByteArray bytes = forwardPng(640, 480, kForwardImageMaxBytes);
    FavoriteItem f = forwardFavourite("image", std::nullopt, QStringLiteral(" /files/a/Photo.PNG "));
    f.thumbUrl = QStringLiteral(" /files/a/thumb.png ");
    const FavoriteForwardDraft draft = buildFavoriteForward(&forwardComplete, bytes, f);
    EXPECT_EQ(draft.kind, QStringLiteral("image"));
    EXPECT_FALSE(draft.fallback);
    EXPECT_FALSE(draft.text);
    ASSERT_TRUE(draft.media);
    EXPECT_EQ(draft.media->url, QStringLiteral("https://orvane.example/files/a/Photo.PNG"));
    // With no title the name is the last part of the address, capitals kept, while the extension
    // below it is lower-cased.
    EXPECT_EQ(draft.media->name, QStringLiteral("Photo.PNG"));
    EXPECT_EQ(draft.media->ext, QStringLiteral("png"));
    EXPECT_EQ(draft.media->size, kForwardImageMaxBytes);
    // The md5 and the size describe the bytes handed to the builder, as a favourite made here
    // carries neither.
    EXPECT_EQ(draft.media->md5, md5Hex(bytes));
    EXPECT_EQ(draft.media->width, 640);
    EXPECT_EQ(draft.media->height, 480);
    EXPECT_EQ(draft.media->thumbUrl, QStringLiteral("https://orvane.example/files/a/thumb.png"));

    // A thumbnail from outside the allow-list is left out, the picture still goes.
    f.thumbUrl = QStringLiteral("http://elsewhere.example/t.png");
    EXPECT_FALSE(buildFavoriteForward(&forwardComplete, forwardPng(3, 4), f).media->thumbUrl);
}

TEST(FavoriteForwardDraft, FileCarriesNoPictureFields)
{
    // 17 letters and digits with capitals: lower-cased and cut to 16 before the rule.
    FavoriteItem f = forwardFavourite("file", QStringLiteral("年报"), QStringLiteral("/files/x/r.ABCDEFGHIJKLMNOPQ"));
    f.thumbUrl = QStringLiteral("/files/x/t.png");
    // These bytes hold no picture header, which a file does not need.
    const FavoriteForwardDraft draft = buildFavoriteForward(&forwardComplete, QByteArray("%PDF"), f);
    ASSERT_TRUE(draft.media);
    EXPECT_EQ(draft.kind, QStringLiteral("file"));
    EXPECT_EQ(draft.media->name, QStringLiteral("年报.abcdefghijklmnop"));
    EXPECT_EQ(draft.media->ext, QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(draft.media->size, 4);
    EXPECT_FALSE(draft.media->width);
    EXPECT_FALSE(draft.media->height);
    // The thumbnail address would pass the allow-list, so it is missing because the kind is file.
    EXPECT_FALSE(draft.media->thumbUrl);
}

// The loopback server stands in for the brand's files host.
bool forwardLoopback(const QString &url) { return QUrl(url).host() == QStringLiteral("127.0.0.1"); }
// The same host rule for redirect targets. Scheme and port are not looked at, because the loopback
// server speaks plain http.
bool forwardLoopbackRedirect(const QUrl &url) { return url.host() == QStringLiteral("127.0.0.1"); }

class FavouriteForwardSend : public ::testing::Test
{
protected:
    // Opens both gates to the loopback host: the check on the media address and the check on where
    // a redirect leads. The clock is the fixture's own, so a test can work out the client message
    // id exactly.
    FavoriteForwardOptions loopback()
    {
        FavoriteForwardOptions options;
        options.mediaUrlAllowed = &forwardLoopback;
        options.download = PublicDownloadOptions{nullptr, &forwardLoopbackRedirect};
        options.clock = &time;
        return options;
    }

    // The session text and the conversation number given here reappear in the bearer header and in
    // sendRoute.
    void sendForward(const FavoriteItem &favourite, FavoriteForwardOptions options)
    {
        runTask(sendFavoriteForward(QStringLiteral("sess"), 9, client, favourite, std::move(options)));
    }

    // Reads the latest request of whatever kind. It is the message just when the forward got as
    // far as posting, after any download.
    Json sentBody() const { return Json::parse(server.last().body.toStdString()); }

    test::ManualTime time;
    test::FakeServer server;
    // Built from the server's address, so the server has to be declared before it.
    std::shared_ptr<IoCoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    const QString sendRoute = QStringLiteral("POST /api/v1/conversations/9/messages");
};

TEST_F(FavouriteForwardSend, DownloadsAllowedMediaAndSendsItAsAFile)
{
    const QByteArray bytes("%PDF-1.7 content");
    FakeReply file;
    file.body = bytes;
    server.on(QStringLiteral("GET /files/x/abc.pdf"), file);
    server.on(sendRoute, FakeReply::ok(R"({"id":77})"));

    const FavoriteItem report = forwardFavourite("file", QStringLiteral("季度报告"), QStringLiteral(" /files/x/abc.pdf "));
    sendForward(report, loopback());

    ASSERT_EQ(server.count(sendRoute), 1);
    EXPECT_EQ(server.last().header("authorization"), QByteArray("Bearer sess"));
    const Json body = sentBody();
    // The client message id is made of "fav", the favourite's id, a dash and the clock's time in
    // microseconds.
    EXPECT_EQ(qs(body["client_msg_id"].get<std::string>()), QStringLiteral("fav7-%1").arg(time.nowMicros()));
    EXPECT_EQ(body["kind"], "file");
    // The favourite held a relative path; the message carries the full address on the server the
    // client talks to.
    EXPECT_EQ(qs(body["media"]["url"].get<std::string>()), server.baseUrl() + QStringLiteral("/files/x/abc.pdf"));
    EXPECT_EQ(qs(body["media"]["name"].get<std::string>()), QStringLiteral("季度报告.pdf"));
    EXPECT_EQ(body["media"]["size"], bytes.size());
    EXPECT_EQ(qs(body["media"]["md5"].get<std::string>()), md5Hex(bytes));
    EXPECT_EQ(body["media"]["ext"], "pdf");
}

TEST_F(FavouriteForwardSend, TheDefaultRuleSendsAPlainHttpAddressAsTextWithoutDownloading)
{
    server.on(sendRoute, FakeReply::ok(R"({"id":78})"));
    // The address rule stays at its default here. The completed address is plain http on the
    // loopback host, which that rule refuses.
    FavoriteForwardOptions options;
    options.clock = &time;
    sendForward(forwardFavourite("image", QStringLiteral("图"), QStringLiteral("/files/p.png")), options);

    // The address is judged before any download, so a refused one costs no request.
    EXPECT_EQ(server.count(QStringLiteral("GET /files/p.png")), 0);
    const Json body = sentBody();
    EXPECT_EQ(body["kind"], "text");
    EXPECT_EQ(qs(body["text"].get<std::string>()),
              QStringLiteral("图\n") + server.baseUrl() + QStringLiteral("/files/p.png"));
    EXPECT_FALSE(body.contains("media"));
}

TEST_F(FavouriteForwardSend, FailuresReachTheCallerAndNothingIsSent)
{
    // A download that fails ends the forward with an exception. It does not turn into the text
    // fallback that the builder gives for missing bytes.
    server.on(QStringLiteral("GET /files/gone.png"), FakeReply::json(404, "missing"));
    try {
        sendForward(forwardFavourite("image", QStringLiteral("图"), QStringLiteral("/files/gone.png")), loopback());
        // Without this line a forward that went through would pass the test unnoticed.
        ADD_FAILURE() << "the forward did not fail";
    } catch (const CoreException &e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.message(), QStringLiteral("读取文件失败"));
    }
    // A redirect away from the allowed hosts is not followed.
    FakeReply away;
    away.status = 302;
    away.headers = {{"Location", "https://elsewhere.example/p.png"}};
    server.on(QStringLiteral("GET /files/moved.png"), away);
    const FavoriteItem moved = forwardFavourite("image", QStringLiteral("图"), QStringLiteral("/files/moved.png"));
    EXPECT_THROW(sendForward(moved, loopback()), CoreException);

    // A text favourite without content is refused by the builder before anything is posted.
    EXPECT_THROW(sendForward(forwardFavourite("text", QStringLiteral("t"), std::nullopt), loopback()), StateError);

    server.on(sendRoute, FakeReply::json(500, R"({"code":500,"message":"busy"})"));
    FavoriteItem text = forwardFavourite("text", QStringLiteral("t"), std::nullopt);
    text.content = QStringLiteral("hello");
    EXPECT_THROW(sendForward(text, loopback()), CoreException);
    // The one post belongs to the text above. The three failures before it posted nothing, and the
    // 500 answer was not followed by another try.
    EXPECT_EQ(server.count(sendRoute), 1);
}

// A favourite of a chat's media keeps the address the IM service's storage gave it (plain http
// on the service's host, as the development server's IM service hands out): only the SDK's
// download fetches it, and the re-sent message carries that address, which lets the
// recipients fetch it from the storage in turn.
class FavouriteForwardImStorage : public FavouriteForwardSend
{
protected:
    FavouriteForwardImStorage()
    {
        // Set before a test stores a file, so the addresses handed out are plain http on a port
        // that the fake server does not use.
        service->files().setBaseUrl(QStringLiteral("http://127.0.0.1:9"));
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-1"));
        NimInitOptions init;
        init.appKey = QStringLiteral("app-key-fwd");
        init.sdkRootDir = root.path();
        EXPECT_TRUE(runTask(sdk.initialize(init)).ok());
        // Watching starts before the login, so a sync that ends while the login is still running
        // is counted as well.
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-1"), {})).ok());
        EXPECT_TRUE(test::spinUntil([&] { return synced.count() >= 1; }));
    }

    // Holds the SDK's data. Declared before the SDK, so the directory is removed after the SDK is
    // gone.
    QTemporaryDir root;
    std::shared_ptr<ImServiceSide> service = std::make_shared<ImServiceSide>(QStringLiteral("app-key-fwd"), time, permissiveServiceRules());
    StandInNimSdk sdk{service, time};
};

TEST_F(FavouriteForwardImStorage, MediaAtTheStoragesAddressGoOutAsMediaUnderThatAddress)
{
    server.on(sendRoute, FakeReply::ok(R"({"id":79})"));
    const QByteArray picture = forwardPng(320, 200, 256);
    const QString url = service->files().store(picture, QStringLiteral("chat.png"), nimDefaultScene(), QStringLiteral("ov1"));
    // The same picture address with a query that asks for a small preview.
    const QString thumb = url + QStringLiteral("?imageView&thumbnail=120x120");
    const QByteArray report("%PDF-1.7 report");
    const QString fileUrl = service->files().store(report, QStringLiteral("r.pdf"), nimDefaultScene(), QStringLiteral("ov1"));

    // No address rule is set, so the storage pointer alone makes these http addresses acceptable.
    FavoriteForwardOptions options;
    options.clock = &time;
    options.storage = &sdk.storageService();
    FavoriteItem image = forwardFavourite("image", QStringLiteral("图"), url);
    image.thumbUrl = thumb;
    // The options are passed by value, so the same set can serve the later sends.
    sendForward(image, options);
    Json body = sentBody();
    EXPECT_EQ(body["kind"], "image");
    // The message keeps the storage's own address; the picture is not uploaded again under a new
    // one.
    EXPECT_EQ(qs(body["media"]["url"].get<std::string>()), url);
    EXPECT_EQ(qs(body["media"]["thumb_url"].get<std::string>()), thumb);
    // The dimensions come from the header of the downloaded bytes, as the favourite has none.
    EXPECT_EQ(body["media"]["width"], 320);
    EXPECT_EQ(body["media"]["height"], 200);
    EXPECT_EQ(qs(body["media"]["md5"].get<std::string>()), md5Hex(picture));

    sendForward(forwardFavourite("file", QStringLiteral("报告"), fileUrl), options);
    body = sentBody();
    EXPECT_EQ(body["kind"], "file");
    EXPECT_EQ(qs(body["media"]["url"].get<std::string>()), fileUrl);
    EXPECT_EQ(body["media"]["size"], report.size());
    // One download for the picture and one for the file. The thumbnail's address is passed on
    // without being fetched.
    EXPECT_EQ(sdk.script().calls(NimOp::DownloadFile), 2);

    // Without the signed-in SDK the same address is foreign http: text, nothing fetched.
    options.storage = nullptr;
    sendForward(forwardFavourite("image", QStringLiteral("图"), url), options);
    body = sentBody();
    EXPECT_EQ(body["kind"], "text");
    // Still two: the refused address was not tried through the SDK either.
    EXPECT_EQ(sdk.script().calls(NimOp::DownloadFile), 2);
}

TEST_F(FavouriteForwardImStorage, AFileTheStorageRefusesFailsTheForward)
{
    server.on(sendRoute, FakeReply::ok(R"({"id":80})"));
    QString gone = service->files().store(QByteArray("x"), QStringLiteral("a.png"), nimDefaultScene(), QStringLiteral("ov1"));
    // The address still points at the storage but now names a file that was never stored, so the
    // download is attempted and refused.
    gone.replace(QStringLiteral("a.png"), QStringLiteral("b.png"));
    FavoriteForwardOptions options;
    options.clock = &time;
    options.storage = &sdk.storageService();
    // The SDK's own exception reaches the caller, and the forward does not fall back to text.
    EXPECT_THROW(sendForward(forwardFavourite("image", QStringLiteral("图"), gone), options), NimSdkException);
    // The route was given a good answer on purpose, so a message posted by mistake would be
    // accepted and counted here.
    EXPECT_EQ(server.count(sendRoute), 0);
}

} // namespace
} // namespace orvane
