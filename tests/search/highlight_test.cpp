/*
 * Checks how a text is cut into highlighted and plain pieces around the occurrences of a query.
 * Matching ignores case and the spaces around the query, while the pieces keep the text's own
 * letters. The results are drawn as one string, so a single comparison shows both the cuts and the
 * highlights.
 */
#include "search/highlight.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// "He|[ll]|o he|[ll]|o": highlighted pieces in brackets.
QString drawn(const QList<HighlightSlice> &slices)
{
    QStringList parts;
    for (const HighlightSlice &slice : slices)
        parts.append(slice.highlighted ? QStringLiteral("[") + slice.text + QStringLiteral("]") : slice.text);
    return parts.join(QLatin1Char('|'));
}

TEST(HighlightSlices, CutsAtEveryOccurrenceKeepingTheTextsOwnLetters)
{
    struct Case
    {
        QString text;
        QString query;
        QString expected;
    };
    // After a find the search goes on behind it, so finds do not overlap: "aaaa" gives two pairs,
    // and "aaa" one pair and a plain "a". A query of spaces alone is trimmed to nothing and leaves
    // the text as a single plain piece.
    const Case cases[] = {
        {"Hello hello", "LL", "He|[ll]|o he|[ll]|o"},
        {"Hello hello", "  hello ", "[Hello]| |[hello]"},
        {"aaaa", "aa", "[aa]|[aa]"},
        {"aaa", "aa", "[aa]|a"},
        {"abc", "x", "abc"},
        {"Hello", "   ", "Hello"},
        {"你好世界你好", "你好", "[你好]|世界|[你好]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + " / " + c.query).toStdString());
        EXPECT_EQ(drawn(highlightSlices(c.text, c.query)), c.expected);
    }
    // An empty text gives no pieces at all, not one empty piece.
    EXPECT_TRUE(highlightSlices(QString(), "a").isEmpty());
    EXPECT_EQ(highlightSlices("Hello hello", "LL").size(), 5);
}

// "İ" lower-cases to two code units and the Deseret capitals to other surrogate pairs: a find
// in the lower-cased copy is read back onto the characters it came from, and the pieces
// together are always the whole text.
TEST(HighlightSlices, LettersWhoseLowerCaseChangesLengthStayWholeAndInsideTheText)
{
    ASSERT_EQ(QStringLiteral("İ").toLower().size(), 2) << "the case this test is about";
    struct Case
    {
        QString text;
        QString query;
        QString expected;
    };
    const QString dotAbove = QString(QChar(0x0307));
    // In "İİab" the lower-cased copy has "ab" at index 4, but the text itself is only four units
    // long, so the index must be mapped back to 2. A find that starts or ends inside an "İ" takes
    // the whole letter. "ß" does not lower-case to "ss", so only "SS" matches. The Deseret literal
    // is split before "a" because the hex escape would otherwise swallow that letter.
    const Case cases[] = {
        {"İİab", "ab", "İİ|[ab]"},
        {"İstanbul", "i", "[İ]|stanbul"},
        {"İstanbul", dotAbove + "s", "[İs]|tanbul"},
        {"xİİy", "i" + dotAbove + "i", "x|[İİ]|y"},
        {"Straße STRASSE", "ss", "Straße STRA|[SS]|E"},
        {QString::fromUtf8("\xF0\x90\x90\x80" "a\xF0\x90\x90\x80"), QString::fromUtf8("\xF0\x90\x90\xA8"),
         QString::fromUtf8("[\xF0\x90\x90\x80]|a|[\xF0\x90\x90\x80]")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + " / " + c.query).toStdString());
        const QList<HighlightSlice> slices = highlightSlices(c.text, c.query);
        EXPECT_EQ(drawn(slices), c.expected);
        // Joining the pieces shows that no character is lost, doubled or lower-cased on the way.
        QString whole;
        for (const HighlightSlice &slice : slices) {
            EXPECT_FALSE(slice.text.isEmpty());
            whole += slice.text;
        }
        EXPECT_EQ(whole, c.text);
    }
}

} // namespace
} // namespace orvane::test
