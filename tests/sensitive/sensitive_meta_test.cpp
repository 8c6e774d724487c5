/*
 * Checks the parsing of the meta that describes a word list, in the server's envelope and in the
 * stored form, and of the list itself. The field rules tie the values together, since the version
 * must be the first 12 characters of the digest; one broken rule rejects the whole meta. A list is
 * first decoded as strict UTF-8 and then split into words.
 */
#include "sensitive/sensitive_lexicon.h"
#include "sensitive/sensitive_meta.h"

#include <QString>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// 64 lower-case hex digits, the length of a SHA-256 digest; its first 12 make the matching
// version.
const QString kMetaTestSha = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// The arguments are pieces of raw JSON, so a case can put text where a number belongs; text values
// must go through metaQuoted first. The placeholders do not follow the parameter order: updatedAt
// is %3 and sha is %4.
QString metaEnvelope(const QString &code, const QString &version, const QString &sha, const QString &count,
                 const QString &updatedAt = QStringLiteral("\"2024-05-01T00:00:00Z\""))
{
    return QStringLiteral(R"({"code":%1,"data":{"version":%2,"updated_at":%3,"sha256":%4,"count":%5}})")
        .arg(code, version, updatedAt, sha, count);
}

QString metaQuoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

TEST(SensitiveMetaTest, EnvelopeKeepsAVersionThatFollowsTheFieldRules)
{
    const auto meta = SensitiveMeta::tryParseEnvelope(metaEnvelope("0", metaQuoted(kMetaTestSha.left(12)), metaQuoted(kMetaTestSha), "3.9"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->version, kMetaTestSha.left(12));
    EXPECT_EQ(meta->count, 3); // a fraction is cut off
    EXPECT_EQ(meta->updatedAt, "2024-05-01T00:00:00Z");
    EXPECT_EQ(meta->sha256, kMetaTestSha);
}

TEST(SensitiveMetaTest, EnvelopeRefusesEveryBrokenRule)
{
    struct Case
    {
        const char *name;
        QString text;
    };
    // Valid parts, so that a case breaks just the rule it names.
    const QString v = metaQuoted(kMetaTestSha.left(12));
    const QString s = metaQuoted(kMetaTestSha);
    // The versions of 11 and 13 characters are still the start of the digest, so their length
    // alone is wrong. For the upper-case digest the version is raised too, so the two still agree
    // and only the letter case can be refused.
    const QList<Case> cases = {
        {"version of 11", metaEnvelope("0", metaQuoted(kMetaTestSha.left(11)), s, "1")},
        {"version of 13", metaEnvelope("0", metaQuoted(kMetaTestSha.left(13)), s, "1")},
        {"version not the digest's start", metaEnvelope("0", metaQuoted("aaaaaaaaaaaa"), s, "1")},
        {"upper-case digest", metaEnvelope("0", metaQuoted(kMetaTestSha.left(12).toUpper()), metaQuoted(kMetaTestSha.toUpper()), "1")},
        {"short digest", metaEnvelope("0", v, metaQuoted(kMetaTestSha.left(63)), "1")},
        {"negative count", metaEnvelope("0", v, s, "-1")},
        {"count as text", metaEnvelope("0", v, s, "\"1\"")},
        {"code 1", metaEnvelope("1", v, s, "1")},
        {"code as text", metaEnvelope("\"0\"", v, s, "1")},
        {"empty updated_at", metaEnvelope("0", v, s, "1", "\"\"")},
        {"updated_at missing", metaEnvelope("0", v, s, "1", "null")},
        {"data not an object", QStringLiteral(R"({"code":0,"data":[]})")},
        {"not JSON", QStringLiteral("{")},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(SensitiveMeta::tryParseEnvelope(c.text)) << c.name;
}

TEST(SensitiveMetaTest, StoredFormRoundTripsInItsKeyOrder)
{
    // The update time is free text here: it need not be a date and must survive as UTF-8.
    const SensitiveMeta meta{kMetaTestSha.left(12), 7, QStringLiteral("昨天"), kMetaTestSha};
    const QByteArray json = meta.toJson();
    EXPECT_TRUE(json.startsWith(R"({"version":")"));
    EXPECT_LT(json.indexOf("\"count\""), json.indexOf("\"updated_at\""));
    EXPECT_LT(json.indexOf("\"updated_at\""), json.indexOf("\"sha256\""));
    EXPECT_EQ(SensitiveMeta::tryParseStored(QString::fromUtf8(json)), meta);
    // The stored form is the bare meta, so the same meta wrapped in an envelope is refused.
    EXPECT_FALSE(SensitiveMeta::tryParseStored(QStringLiteral(R"({"code":0,"data":)") + QString::fromUtf8(json) + '}'));
}

TEST(SensitiveWordsTest, ParsesTheListFormat)
{
    // The literal is split after the byte order mark because the f of foo is a hex digit and would
    // be read as part of the \xBF escape.
    const QByteArray bytes = "\xEF\xBB\xBF" "foo\r\n# a comment\n\n  bar \nFoo\nfoo";
    const auto text = strictUtf8(bytes);
    ASSERT_TRUE(text);
    // Comments and blank lines go and words are trimmed, but order, letter case and duplicates
    // stay: foo comes twice and Foo is a word of its own.
    EXPECT_EQ(parseSensitiveWords(*text), QStringList({"foo", "bar", "Foo", "foo"}));
    // The mark is also dropped when it comes as a character in text that is already decoded.
    EXPECT_EQ(parseSensitiveWords(QStringLiteral("\uFEFFfoo\r\n#x\n\n bar ")), QStringList({"foo", "bar"}));
    // Invalid bytes refuse the whole text, even though its first line is fine.
    EXPECT_FALSE(strictUtf8("foo\n\xFF\xFE"));
}

} // namespace
} // namespace orvane
