/*
 * Tests the two decoders that read a message's extension text: one returns a list of mentions, the
 * other an optional quote. Both take an optional string and answer malformed input with an empty
 * result, not an exception. They share the same outer JSON object but look at different keys, so
 * an extension holding only the other key counts as empty.
 */
#include "core/records/chat_mention.h"
#include "core/records/chat_quote.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The defaults equal what the decoder yields for a plain text entry: team scope and no anchor.
ChatMention makeMention(const char *accid, const char *scope = "team", std::optional<QString> anchor = std::nullopt)
{
    return ChatMention{QString::fromUtf8(accid), QString::fromUtf8(scope), std::move(anchor)};
}

TEST(ChatMentions, DecodesEveryEntryForm)
{
    // Nine entries give five mentions. Bare numbers, blanks and null are skipped, while a numeric
    // userId is turned into text. The anchor wins over the label, and an empty scope falls back to
    // team. An accid that is present but blank drops its entry: userId "a4" is not used in its
    // place.
    const auto got = decodeChatMentions(QStringLiteral(
        R"(  {"mentions": [" a1 ", {"userId": 7, "label": " Bob "}, 42, "", {"accid": "a3", "scope": " all ",
            "anchor": "Cy", "label": "ignored"}, {"accid": " ", "userId": "a4"}, {"accid": "a5", "anchor": 5,
            "scope": ""}, {"userId": 1.5}, null]}  )"));
    const QList<ChatMention> expected = {
        makeMention("a1"),
        makeMention("7", "team", QStringLiteral("Bob")),
        makeMention("a3", "all", QStringLiteral("Cy")),
        makeMention("a5"),
        makeMention("1.5"),
    };
    EXPECT_EQ(got, expected);
}

TEST(ChatMentions, MalformedExtensionsGiveNone)
{
    // The last input opens 5000 brackets and closes none, so the decoder must cope with deep
    // nesting as well as broken syntax.
    const std::optional<QString> inputs[] = {
        std::nullopt,
        QStringLiteral(""),
        QStringLiteral(R"({"quote": {"serverId": "s"}})"),
        QStringLiteral(R"({"mentions": "a1"})"),
        QStringLiteral(R"({"mentions": ["a1")"),
        QStringLiteral(R"(["mentions"])"),
        QStringLiteral("mentions"),
        QStringLiteral(R"({"mentions": [{"accid": )") + QString(5000, QLatin1Char('[')),
    };
    for (const auto &input : inputs)
        EXPECT_TRUE(decodeChatMentions(input).isEmpty()) << input.value_or(QStringLiteral("<none>")).left(80).toStdString();
}

TEST(ChatMentions, DeeplyNestedAccountIdIsMalformed)
{
    // The brackets are balanced, so this is well-formed JSON; it is the depth of 2000 that must
    // make it count as malformed.
    QString nested = QString(2000, QLatin1Char('[')) + QString(2000, QLatin1Char(']'));
    EXPECT_TRUE(decodeChatMentions(QStringLiteral(R"({"mentions":[{"accid":%1}]})").arg(nested)).isEmpty());
    // Shallow structures are still read by their text form.
    EXPECT_EQ(decodeChatMentions(QStringLiteral(R"({"mentions":[{"accid":[1]}]})")),
              (QList<ChatMention>{makeMention("[1]")}));
}

TEST(ChatQuote, DecodesTheQuote)
{
    // Unlike the account id of a mention, a numeric clientId is not converted but left absent.
    const auto quote = decodeQuoteExtension(QStringLiteral(
        R"({"quote": {"serverId": " s1 ", "clientId": 5, "from": " a1 ", "name": "Ann", "kind": " image ",
            "text": " look "}, "mentions": []})"));
    ASSERT_TRUE(quote.has_value());
    EXPECT_EQ(quote->serverId, QStringLiteral("s1"));
    EXPECT_FALSE(quote->clientId.has_value());
    EXPECT_EQ(quote->from, QStringLiteral("a1"));
    EXPECT_EQ(quote->name, QStringLiteral("Ann"));
    EXPECT_EQ(quote->kind, QStringLiteral("image"));
    EXPECT_EQ(quote->text, QStringLiteral("look"));

    // One id is enough for a quote. The kind "audio" falls back to text, and a sender that is not
    // a text becomes an empty string.
    const auto other = decodeQuoteExtension(QStringLiteral(R"({"quote": {"clientId": "c1", "kind": "audio", "from": 3}})"));
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(other->serverId.has_value());
    EXPECT_EQ(other->clientId, QStringLiteral("c1"));
    EXPECT_EQ(other->kind, QStringLiteral("text"));
    EXPECT_EQ(other->from, QString());
}

TEST(ChatQuote, ClipsTextToOneHundredCodePoints)
{
    // Emoji are two UTF-16 code units each: the clip counts code points, not code units.
    const QString emoji = QStringLiteral("😀");
    QString exact;
    for (int i = 0; i < 100; ++i)
        exact += emoji;
    // The text goes into the JSON unescaped, so it must hold no quotes or backslashes.
    // Dereferencing is fine because serverId is present.
    const auto quoteOf = [](const QString &text) {
        const QString ext = QStringLiteral(R"({"quote":{"serverId":"s","text":"%1"}})").arg(text);
        return decodeQuoteExtension(ext)->text;
    };
    EXPECT_EQ(quoteOf(exact), exact);
    // With 101 code points the result keeps 99 and adds the ellipsis, so the limit of 100 includes
    // the ellipsis.
    const QString clipped = quoteOf(exact + QStringLiteral("x"));
    EXPECT_EQ(clipped.toUcs4().size(), 100);
    EXPECT_TRUE(clipped.endsWith(QStringLiteral("😀…")));
    EXPECT_EQ(quoteOf(QString(150, QLatin1Char('a'))), QString(99, QLatin1Char('a')) + QStringLiteral("…"));
}

TEST(ChatQuote, UnusableQuotesAreNone)
{
    // Both ids blank is the same as no quote, since nothing identifies the quoted message.
    const std::optional<QString> inputs[] = {
        std::nullopt,
        QStringLiteral("   "),
        QStringLiteral(R"({"mentions": ["a"]})"),
        QStringLiteral(R"({"quote": {"serverId": " ", "clientId": ""}})"),
        QStringLiteral(R"({"quote": "s1"})"),
        QStringLiteral(R"({"quote": {"serverId": "s1")"),
        QStringLiteral(R"(["quote"])"),
    };
    for (const auto &input : inputs)
        EXPECT_FALSE(decodeQuoteExtension(input).has_value()) << input.value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace
} // namespace orvane
