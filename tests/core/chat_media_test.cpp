/*
 * Covers the parts that make up a media or location message: parsing attachments and places, the
 * fallback body texts, the JSON body for sending, and the file name helpers. Parsing strictness
 * differs by type: media with a wrongly typed field throws, while an unusable location just yields
 * nothing. The output checks compare dumped JSON, so they fix key order, omitted keys and number
 * format together.
 */
#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "core/base/file_names.h"
#include "core/base/json_read.h"
#include "core/records/message_body.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ChatMedia, FromJson)
{
    // An empty url or a value that is not an object means no media, without an error.
    EXPECT_FALSE(ChatMedia::fromJson(Json::parse(R"({"url": ""})")).has_value());
    EXPECT_FALSE(ChatMedia::fromJson(Json::parse(R"(["https://x"])")).has_value());
    // The fractional size is truncated to 12, and missing texts become empty while missing numbers
    // stay absent.
    const auto media = ChatMedia::fromJson(Json::parse(R"({"url": "https://x/a", "size": 12.7, "thumb_url": ""})"));
    ASSERT_TRUE(media.has_value());
    EXPECT_EQ(media->size, 12);
    EXPECT_EQ(media->name, QString());
    EXPECT_EQ(media->ext, QString());
    EXPECT_EQ(media->md5, QString());
    EXPECT_FALSE(media->width.has_value());
    EXPECT_FALSE(media->dur.has_value());
    EXPECT_EQ(media->thumbUrl, QString()); // an empty text stays present
    EXPECT_FALSE(media->localPath.has_value());

    // Wrong types throw, even in the first row where the url is empty: field types are checked
    // before an empty url can end the parse.
    for (const char *bad : {R"({"url": "", "name": 3})", R"({"url": 5})", R"({"url": "https://x", "size": "12"})",
                            R"({"url": "https://x", "width": "1"})", R"({"url": "https://x", "thumb_url": 1})"})
        EXPECT_THROW(ChatMedia::fromJson(Json::parse(bad)), JsonParseError) << bad;
}

TEST(ChatMedia, WireFormByKind)
{
    ChatMedia media;
    media.url = QStringLiteral("https://x/v.mp4");
    media.name = QStringLiteral("v.mp4");
    media.size = 5;
    media.ext = QStringLiteral("mp4");
    media.md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    media.width = 640;
    media.thumbUrl = QStringLiteral("https://x/t.jpg");
    media.localPath = QStringLiteral("/tmp/v.mp4");
    // The part common to the kinds below. The local path is set above but must not appear in the
    // output.
    const std::string base = R"("url":"https://x/v.mp4","name":"v.mp4","size":5,"ext":"mp4","md5":"0123456789abcdef0123456789abcdef")";
    EXPECT_EQ(media.toJson(QStringLiteral("file")).dump(), "{" + base + "}");
    // Unset dur and height are written as 0 for a video, while the file form above leaves out
    // dimensions and thumbnail even though they are set.
    EXPECT_EQ(media.toJson(QStringLiteral("video")).dump(),
              "{" + base + R"(,"dur":0,"width":640,"height":0,"thumb_url":"https://x/t.jpg"})");
    EXPECT_EQ(media.toJson(QStringLiteral("audio")).dump(), "{" + base + R"(,"dur":0})");
    // An empty thumbnail is left out of the output, although parsing keeps an empty one as
    // present.
    media.thumbUrl = QString();
    EXPECT_EQ(media.toJson(QStringLiteral("image")).dump(), "{" + base + R"(,"width":640,"height":0})");
}

TEST(ChatLocation, ParseAndWireForm)
{
    // Coordinates may be numbers or padded numeric texts. A title that is not a text gets the
    // default title, and the whole number 121 is written as 121.0 because it is held as floating
    // point.
    const auto place = parseLocationMap(Json::parse(R"({"lat": " 31.5 ", "lng": 121, "title": 5, "address": "  Bund 1  "})"));
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->lat, 31.5);
    EXPECT_EQ(place->title, QStringLiteral("我的位置"));
    EXPECT_EQ(place->address, QStringLiteral("Bund 1"));
    EXPECT_EQ(place->toJson().dump(), R"({"lat":31.5,"lng":121.0,"title":"我的位置","address":"Bund 1"})");

    const auto cut = parseLocationMap(Json{{"lat", 1}, {"lng", 2}, {"title", utf8(QString(130, QLatin1Char('t')))},
                                           {"address", utf8(QString(300, QLatin1Char('a')))}});
    EXPECT_EQ(cut->title.size(), 120);
    EXPECT_EQ(cut->address->size(), 255);

    // A boolean does not count as a number, and NaN or infinity is refused even when it arrives as
    // text.
    for (const char *bad : {R"({"lat": 1})", R"({"lat": "x", "lng": 1})", R"({"lat": true, "lng": 1})",
                            R"({"lat": "NaN", "lng": 1})", R"({"lat": "inf", "lng": 1})", R"([1, 2])"})
        EXPECT_FALSE(parseLocationMap(Json::parse(bad)).has_value()) << bad;

    // A blank address is omitted, and the fifth field is not part of the wire form.
    ChatLocation blank{1.5, 2.5, QStringLiteral("x"), QStringLiteral("   "), QStringLiteral("precise")};
    EXPECT_EQ(blank.toJson().dump(), R"({"lat":1.5,"lng":2.5,"title":"x"})");
}

TEST(MessageBody, Placeholders)
{
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("image")), QStringLiteral("[图片]"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("audio")), QStringLiteral("[语音]"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("video")), QStringLiteral("[视频]"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("text")), QString());
    // For a location the third argument, when given, takes precedence over the name. If it is
    // blank the result is the bare label, and the name is used only when that argument is absent.
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("location"), QStringLiteral("n"), QStringLiteral(" 外滩 ")),
              QStringLiteral("[位置] 外滩"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("location"), QStringLiteral("n"), QStringLiteral(" ")),
              QStringLiteral("[位置]"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("location"), QStringLiteral("n")), QStringLiteral("[位置] n"));
    // An absent name gives the bare label, whereas an empty one goes through the file name rule
    // and becomes "file".
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("file")), QStringLiteral("[文件]"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("file"), QString()), QStringLiteral("[文件] file"));
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("file"), QStringLiteral("C:\\docs\\a.pdf")),
              QStringLiteral("[文件] a.pdf"));
    // The limit of 255 applies to the whole body, label included.
    EXPECT_EQ(mediaBodyPlaceholder(QStringLiteral("file"), QString(300, QLatin1Char('f'))).size(), 255);
}

TEST(MessageBody, SendBody)
{
    // Blank ids and empty extensions are omitted, as is an unset delivered flag, but a text
    // message has its text key even when empty. Designated initialisers must follow the
    // declaration order of the struct.
    EXPECT_EQ(buildSendMessageBody({.clientMsgId = QStringLiteral("c1"), .kind = QStringLiteral("text"),
                                    .serverMsgId = QStringLiteral("   "), .serverExtension = QString()})
                  .dump(),
              R"({"client_msg_id":"c1","kind":"text","text":""})");
    EXPECT_EQ(buildSendMessageBody({.clientMsgId = QStringLiteral("c1"), .kind = QStringLiteral("text"),
                                    .delivered = true, .serverMsgId = QStringLiteral(" 77 "),
                                    .text = QStringLiteral("hi"), .serverExtension = QStringLiteral("{}")})
                  .dump(),
              R"({"client_msg_id":"c1","kind":"text","delivered":true,"server_msg_id":"77","text":"hi","server_extension":"{}"})");
    // Without a location the key is left out, and no empty text is added in its place.
    EXPECT_EQ(buildSendMessageBody({.clientMsgId = QStringLiteral("c1"), .kind = QStringLiteral("location")}).dump(),
              R"({"client_msg_id":"c1","kind":"location"})");
    EXPECT_EQ(buildSendMessageBody({.clientMsgId = QStringLiteral("c1"), .kind = QStringLiteral("location"),
                                    .location = ChatLocation{1, 2, QStringLiteral("t")}})
                  .dump(),
              R"({"client_msg_id":"c1","kind":"location","location":{"lat":1.0,"lng":2.0,"title":"t"}})");
    ChatMedia media;
    media.url = QStringLiteral("u");
    media.dur = 3;
    // For audio the text is dropped and the media is written in its audio form, here with dur 3.
    EXPECT_EQ(buildSendMessageBody({.clientMsgId = QStringLiteral("c1"), .kind = QStringLiteral("audio"),
                                    .text = QStringLiteral("ignored"), .media = media})
                  .dump(),
              R"({"client_msg_id":"c1","kind":"audio","media":{"url":"u","name":"","size":0,"ext":"","md5":"","dur":3}})");
}

TEST(FileNames, LastSegmentAndExtension)
{
    struct NameCase
    {
        QString input;
        QString name;
        QString ext;
    };
    // Both slash styles separate segments, and an empty last segment becomes "file". A trailing
    // dot gives the default extension, but a leading dot counts, so ".profile" has the extension
    // "profile". NUL characters are removed. Extensions are lower-cased and cut to 16, while the
    // name keeps its case.
    const NameCase cases[] = {
        {QStringLiteral(" C:\\Users\\me\\Report.PDF "), QStringLiteral("Report.PDF"), QStringLiteral("pdf")},
        {QStringLiteral("/tmp/a.tar.gz"), QStringLiteral("a.tar.gz"), QStringLiteral("gz")},
        {QStringLiteral("name."), QStringLiteral("name."), QStringLiteral("bin")},
        {QStringLiteral(".profile"), QStringLiteral(".profile"), QStringLiteral("profile")},
        {QStringLiteral("dir/"), QStringLiteral("file"), QStringLiteral("bin")},
        {QStringLiteral(""), QStringLiteral("file"), QStringLiteral("bin")},
        {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.txt"), QStringLiteral("ab.txt"), QStringLiteral("txt")},
        {QStringLiteral("x.") + QString(20, QLatin1Char('E')), QStringLiteral("x.") + QString(20, QLatin1Char('E')),
         QString(16, QLatin1Char('e'))},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(fileNameOnly(c.input), c.name) << c.input.toStdString();
        EXPECT_EQ(fileExtOf(c.input), c.ext) << c.input.toStdString();
    }
    EXPECT_EQ(fileNameOnly(QString(300, QLatin1Char('n'))).size(), 255);
    // The second argument replaces the default "bin"; it may be empty and is cut to 16 like a real
    // extension.
    EXPECT_EQ(fileExtOf(QStringLiteral("noext"), QString()), QString());
    EXPECT_EQ(fileExtOf(QStringLiteral("noext"), QString(20, QLatin1Char('f'))).size(), 16);
}

} // namespace
} // namespace orvane
