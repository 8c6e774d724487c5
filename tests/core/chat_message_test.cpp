/*
 * Tests how server JSON becomes a ChatMessage, which pulls in media, location, card, receipt,
 * quote and mention parsing. Some keys are strict and throw JsonParseError on a wrong type, others
 * fall back to a default, and the tests keep the two groups apart. The message kind steers
 * placeholder bodies and whether the extension is read. A manually driven clock supplies the time
 * when the message has no usable one.
 */
#include "core/records/chat_message.h"
#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/read_receipt.h"

#include "manual_time.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class ChatMessageTest : public ::testing::Test
{
protected:
    // Supplies the fixture clock, so a test names only the fallbacks it cares about.
    ChatMessage parse(const char *json, std::optional<QString> fallbackBody = std::nullopt,
                      std::optional<QString> fallbackClientMsgId = std::nullopt)
    {
        return parseChatMessage(Json::parse(json), fallbackBody, fallbackClientMsgId, time);
    }
    // Stands still unless a test moves it, so a default sent time can be compared exactly.
    test::ManualTime time{utcInstant(2024, 5, 1, 12)};
};

TEST_F(ChatMessageTest, ReadsAFullTextMessage)
{
    // The server id is 2^53 + 1, which a double cannot hold, so it must go from integer to text
    // directly. The sent time of 08:00 at +08:00 is midnight UTC. A total of 3.9 is truncated to
    // 3, and "yes" is not a boolean, so allRead stays false.
    const ChatMessage m = parse(R"({
        "id": 42, "sender_accid": "a1", "receiver_accid": "a2", "client_msg_id": "c-1",
        "server_msg_id": 9007199254740993, "sender_nickname": "Ann", "body": "hello",
        "sent_at": "2024-03-07T08:00:00+08:00", "status": "sent", "kind": "text",
        "read_receipt": {"available": true, "read_count": 2, "total": 3.9, "all_read": "yes"},
        "server_extension": "{\"mentions\":[\"a9\"]}", "recalled_by": null})");
    EXPECT_EQ(m.id, 42);
    EXPECT_EQ(m.serverMsgId, QStringLiteral("9007199254740993"));
    EXPECT_EQ(m.senderNickname, QStringLiteral("Ann"));
    EXPECT_EQ(m.sentAt, utcInstant(2024, 3, 7));
    EXPECT_TRUE(m.readAvailable);
    EXPECT_EQ(m.readCount, 2);
    EXPECT_EQ(m.readTotal, 3);
    EXPECT_FALSE(m.allRead);
    EXPECT_TRUE(m.coreBacked);
    EXPECT_FALSE(m.recalledBy.has_value());
    ASSERT_EQ(m.mentions.size(), 1);
    EXPECT_EQ(m.mentions[0].accid, QStringLiteral("a9"));
    EXPECT_FALSE(m.quote.has_value());
}

TEST_F(ChatMessageTest, OptionalFieldsStayAbsentAndDefaultsApply)
{
    const ChatMessage m = parse("{}");
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(m.kind, QStringLiteral("text"));
    EXPECT_EQ(m.status, QStringLiteral("sent"));
    EXPECT_EQ(m.body, QString());
    EXPECT_EQ(m.sentAt, time.nowMicros());
    EXPECT_FALSE(m.serverMsgId.has_value());
    EXPECT_FALSE(m.senderNickname.has_value());
    EXPECT_FALSE(m.media.has_value());
    EXPECT_FALSE(m.location.has_value());
    EXPECT_FALSE(m.card.has_value());
    EXPECT_FALSE(m.uploadProgress.has_value());
    EXPECT_FALSE(m.localPreview.has_value());
    EXPECT_FALSE(m.recalled);
    EXPECT_TRUE(m.mentions.isEmpty());
    // A time that cannot be parsed is treated like a missing one and takes the clock's value.
    EXPECT_EQ(parse(R"({"sent_at": "soon"})").sentAt, time.nowMicros());
    // An explicit null counts as missing, so the caller's fallback is used.
    EXPECT_EQ(parse(R"({"client_msg_id": null})", std::nullopt, QStringLiteral("fb")).clientMsgId, QStringLiteral("fb"));
    EXPECT_EQ(parse(R"({"body": null})", QStringLiteral("fallback")).body, QStringLiteral("fallback"));
}

TEST_F(ChatMessageTest, StrictKeysFail)
{
    // Errors in nested values also reach the caller: a bad receipt count or media field fails the
    // whole message. The extension must be a text here because the kind is text.
    const char *bad[] = {
        R"({"body": 5})",       R"({"id": "42"})",         R"({"kind": true})",
        R"({"status": ["x"]})", R"({"sender_accid": 1})", R"({"read_receipt": {"read_count": "2"}})",
        R"({"media": {"url": "https://x", "size": "12"}})", R"({"media": {"url": "", "name": 3}})",
        R"({"kind": "text", "server_extension": {"quote": {}}})",
    };
    for (const char *json : bad)
        EXPECT_THROW(parse(json), JsonParseError) << json;
}

TEST_F(ChatMessageTest, LenientKeysNeverFail)
{
    // The numeric extension passes only because the kind is image, for which it is not read. A
    // team card without team_id is dropped, and a receipt that is not an object reads as
    // unavailable.
    const ChatMessage m = parse(R"({"recalled": "true", "sent_at": 5, "media": [1], "location": "here",
                                    "card": {"type": "team"}, "read_receipt": 3,
                                    "kind": "image", "server_extension": 12})");
    EXPECT_FALSE(m.recalled);
    EXPECT_EQ(m.sentAt, time.nowMicros());
    EXPECT_FALSE(m.media.has_value());
    EXPECT_FALSE(m.location.has_value());
    EXPECT_FALSE(m.card.has_value());
    EXPECT_FALSE(m.readAvailable);
}

TEST_F(ChatMessageTest, PlaceholderBodies)
{
    struct BodyCase
    {
        const char *json;
        const char *body;
    };
    // A placeholder fills in only when body is missing; the last row keeps its own. The blank
    // title first becomes the default place title and then enters the placeholder. A contact
    // without accid gives no card, hence the generic card text. An image gets no placeholder at
    // this stage.
    const BodyCase cases[] = {
        {R"({"kind": "location", "location": {"lat": 31.2, "lng": "121.5", "title": "外滩"}})", "[位置] 外滩"},
        {R"({"kind": "location"})", "[位置]"},
        {R"({"kind": "location", "location": {"lat": 1, "lng": 2, "title": " "}})", "[位置] 我的位置"},
        {R"({"kind": "card", "card": {"type": "contact", "accid": "a1", "name": "  Ann  "}})", "[联系人] Ann"},
        {R"({"kind": "card", "card": {"type": "contact"}})", "[卡片消息]"},
        {R"({"kind": "card"})", "[卡片消息]"},
        {R"({"kind": "text"})", ""},
        {R"({"kind": "image", "media": {"url": "https://x/a.png"}})", ""},
        {R"({"kind": "location", "body": "kept"})", "kept"},
    };
    for (const BodyCase &c : cases)
        EXPECT_EQ(parse(c.json).body, QString::fromUtf8(c.body)) << c.json;
}

TEST_F(ChatMessageTest, RecallAndExtensionRules)
{
    // The status alone marks the message as recalled, overriding the explicit false.
    const ChatMessage recalled = parse(R"({"status": "recalled", "recalled": false, "recalled_by": "a7"})");
    EXPECT_TRUE(recalled.recalled);
    EXPECT_EQ(recalled.recalledBy, QStringLiteral("a7"));

    const char *extension = R"({"quote":{"serverId":"s1","text":"hi"},"mentions":["a1"]})";
    // The same extension is parsed under two kinds: as an image it gives neither quote nor
    // mentions, as text it gives both.
    Json image{{"kind", "image"}, {"server_extension", extension}};
    const ChatMessage m = parseChatMessage(image, {}, {}, time);
    EXPECT_FALSE(m.quote.has_value());
    EXPECT_TRUE(m.mentions.isEmpty());
    image["kind"] = "text";
    const ChatMessage t = parseChatMessage(image, {}, {}, time);
    ASSERT_TRUE(t.quote.has_value());
    EXPECT_EQ(t.quote->serverId, QStringLiteral("s1"));
    EXPECT_EQ(t.mentions.size(), 1);
}

TEST_F(ChatMessageTest, CopyWith)
{
    ChatMessage m = parse(R"({"id": 5, "body": "a", "kind": "image", "card": {"type": "team", "team_id": "t1"}})");
    m.uploadProgress = 0.5;
    // Clearing wins over a new value passed in the same call. An optional that is left unset means
    // "keep", so a separate flag is needed to remove the progress.
    const ChatMessage cleared = m.copyWith({.clearProgress = true, .uploadProgress = 0.7});
    EXPECT_FALSE(cleared.uploadProgress.has_value());
    // Fields not named in the change, such as progress and card, carry over from the source.
    const ChatMessage moved = m.copyWith({.body = QStringLiteral("b"), .id = -1, .status = QStringLiteral("failed")});
    EXPECT_EQ(moved.body, QStringLiteral("b"));
    EXPECT_EQ(moved.id, -1);
    EXPECT_EQ(moved.status, QStringLiteral("failed"));
    EXPECT_EQ(moved.uploadProgress, 0.5);
    EXPECT_EQ(moved.card, m.card);
    EXPECT_EQ(m.copyWith({}), m);
}

TEST(MessageReadReceipt, Parses)
{
    // Missing keys give zeros and false, but a key of the wrong type throws.
    EXPECT_EQ(parseMessageReadReceipt(Json::parse(R"({"available": true, "read_count": 1, "total": 4, "all_read": true})")),
              (MessageReadReceipt{true, 1, 4, true}));
    EXPECT_EQ(parseMessageReadReceipt(Json::object()), MessageReadReceipt{});
    EXPECT_THROW(parseMessageReadReceipt(Json::parse(R"({"total": "4"})")), JsonParseError);
}

} // namespace
} // namespace orvane
