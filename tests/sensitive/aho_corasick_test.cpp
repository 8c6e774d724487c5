/*
 * Tests the multi-word matcher and the SHA-256 helpers. A table of hand-picked cases fixes the
 * matching rules, and a random test then compares the automaton with a plain substring scan over
 * many generated word lists. The scan has to follow the same folding and empty-word rules as the
 * automaton, so a change to those rules must be made in both.
 */
#include "sensitive/aho_corasick.h"
#include "sensitive/sha256_hex.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace orvane {
namespace {

struct MatchCase
{
    QStringList words;
    QString text;
    bool matches;
};

TEST(AhoCorasickTest, MatchesAsTheWordRulesSay)
{
    const QString fullWidthAbc = QStringLiteral("\uFF21\uFF42\uFF43");
    // In the row with "abcd" and "bc", the text "abce" leads the automaton along a, b, c towards
    // "abcd". The failure link from "abc" goes to "bc", itself a whole word, so the text matches
    // although "abcd" never completes. Empty words are ignored: a list holding nothing else
    // matches no text.
    const QList<MatchCase> cases = {
        {{"Abc"}, "xxABCxx", true},
        {{"Abc"}, "abc", true},
        {{"Abc"}, "aBc", true},
        {{fullWidthAbc}, "abc", false},                           // full-width letters do not fold
        {{QStringLiteral("é")}, QStringLiteral("É"), false},      // nor accented ones
        {{"he", "she", "his", "hers"}, "ushers", true},
        {{"hers"}, "ushe", false},
        {{"abcd", "bc"}, "abce", true},                           // found through the failure link
        {{"a b"}, "ab", false},
        {{"a b"}, "xa by", true},
        {{}, "anything", false},
        {{"", ""}, "anything", false},
        {{"abc"}, "", false},
        {{"敏感词"}, "这里有敏感词吗", true},
        {{"敏感词"}, "敏感 词", false},
        {{QStringLiteral("😀")}, QStringLiteral("a😀b"), true},    // a surrogate pair as two units
        {{QString(QChar(0xD83D))}, QStringLiteral("a😀b"), true},  // its first unit alone still occurs
        {{"abc", "abc"}, "xabcx", true},                          // duplicates do no harm
        {{"xa", "xb", "xc", "xd", "xe", "xf", "xg", "xh", "xi", "xj", "xk"}, "yxk", true}, // many children
        {{"xa", "xb", "xc", "xd", "xe", "xf", "xg", "xh", "xi", "xj", "xk"}, "yxz", false},
    };
    for (const MatchCase &c : cases) {
        EXPECT_EQ(AhoCorasick::build(c.words).contains(c.text), c.matches)
            << c.words.join('|').toStdString() << " in " << c.text.toStdString();
    }
}

// The reference answer for the random test: slow, but simple enough to check by reading.
bool naiveContains(const QStringList &words, const QString &text)
{
    const auto fold = [](QString s) {
        for (QChar &ch : s) {
            // Only A to Z are folded, by adding 32: 'A' is 65 and becomes 97, 'a'. QString's own
            // case-insensitive search would also fold letters such as É, which the automaton
            // leaves alone.
            if (ch.unicode() >= u'A' && ch.unicode() <= u'Z')
                ch = QChar(ch.unicode() + 32);
        }
        return s;
    };
    const QString folded = fold(text);
    // QString::contains answers true for an empty needle, so without the isEmpty check one empty
    // word would match every text.
    for (const QString &word : words) {
        if (!word.isEmpty() && folded.contains(fold(word)))
            return true;
    }
    return false;
}

// Small alphabets make overlaps, shared prefixes and failure chains common.
TEST(AhoCorasickTest, AgreesWithANaiveScanOnRandomLexicons)
{
    // The fixed seed gives the same word lists on each run, so a failure can be repeated.
    QRandomGenerator random(20261215);
    // Seven units make overlaps and failure chains common; thirty give nodes with many children.
    const QString narrow = QStringLiteral("abAB敏感词");
    const QString wide = QStringLiteral("abcdefghijklmnopqrstuvwxyzXYZ敏");
    // randomText reads this by reference, so each round must set it before the first call; picking
    // from an empty alphabet has no valid index.
    QString alphabet;
    const auto randomText = [&](int maxLength) {
        QString s;
        // The upper bound of bounded() is exclusive, so the + 1 makes maxLength reachable. Length
        // 0 is possible too, which puts empty words and texts into the mix.
        const int length = int(random.bounded(maxLength + 1));
        for (int i = 0; i < length; ++i)
            s.append(alphabet[int(random.bounded(alphabet.size()))]);
        return s;
    };
    int matched = 0;
    for (int round = 0; round < 400; ++round) {
        alphabet = round % 2 == 0 ? narrow : wide;
        QStringList words;
        // Even rounds use up to 7 words of up to 5 units, odd rounds up to 119 words of up to 3
        // units.
        const int count = int(random.bounded(round % 2 == 0 ? 8 : 120));
        for (int i = 0; i < count; ++i)
            words.append(randomText(round % 2 == 0 ? 5 : 3));
        const AhoCorasick automaton = AhoCorasick::build(words);
        for (int t = 0; t < 10; ++t) {
            const QString text = randomText(24);
            const bool expected = naiveContains(words, text);
            matched += expected ? 1 : 0;
            ASSERT_EQ(automaton.contains(text), expected)
                << words.join('|').toStdString() << " in " << text.toStdString();
        }
    }
    // There are 400 rounds of 10 texts, so 4000 checks. The two bounds require more than a tenth
    // of them to match and more than a tenth not to; otherwise agreement would prove little.
    EXPECT_GT(matched, 400); // both answers were exercised
    EXPECT_LT(matched, 3600);
}

TEST(Sha256HexTest, GivesTheStandardDigests)
{
    EXPECT_EQ(sha256Hex(QByteArray()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    // Streamed in chunks, a long input gives the digest of the whole.
    QByteArray large(3 * (1 << 20) + 17, 'x');
    // The input is 3145745 bytes long, an odd number, so no even chunk size divides it and the
    // last read comes up short.
    QBuffer buffer(&large);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(sha256HexOf(buffer), sha256Hex(large));
}

} // namespace
} // namespace orvane
