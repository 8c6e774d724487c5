/*
 * Tests the path a notice's html takes to the screen: entities are decoded, a walk over the tags
 * cuts the text into pieces with marks, the pieces become a styled document, and a view shows it
 * and opens tapped links. The walk is checked through two small printers, one that shows the marks
 * and one that joins the bare text, so its cases fit into tables. Only http and https addresses
 * become links; each gets a handler, and the format of the link's text carries that handler's
 * index.
 */
#include "notices/notice_rich_text.h"

#include "shot.h"
#include "shot_font.h"
#include "ui/theme/ovix_theme.h"
#include "update/url_opener.h"

#include <QApplication>
#include <QMap>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The walk's pieces as "[flags]text" (b, i, u, and the link after "@"), for compact tables.
QString piecesText(const QString &html)
{
    QString out;
    for (const NoticeTextPiece &piece : noticeRichTextPieces(html)) {
        QString flags;
        if (piece.mark.bold)
            flags += u'b';
        if (piece.mark.italic)
            flags += u'i';
        if (piece.mark.underline)
            flags += u'u';
        if (piece.mark.link)
            flags += u'@' + *piece.mark.link;
        out += u'[' + flags + u']' + piece.text;
    }
    return out;
}

// Drops the marks and joins the pieces, for cases that are only about line breaks, list markers
// and skipped content.
QString plainOf(const QString &html)
{
    QString out;
    for (const NoticeTextPiece &piece : noticeRichTextPieces(html))
        out += piece.text;
    return out;
}

struct Case
{
    const char *name;
    QString input;
    QString expected;
};

// A reference that cannot be decoded stays exactly as written instead of vanishing. Both huge
// numbers are 2^32 + 65, which would turn into 'A' if the value were cut to 32 bits. Decoding is a
// single pass: in the last case the ampersand that comes out is not combined with the letters
// after it.
TEST(NoticeRichTextEntities, DecodeTheListedNamesAndNumbersAndLeaveTheRestAsWritten)
{
    const QList<Case> cases = {
        {"less-than, ampersand, hex and decimal CJK, unknown name", QStringLiteral("&lt;&amp;&#x4E2D;&#20013;&copy;"),
         QStringLiteral("<&中中&copy;")},
        {"quotes, apostrophe, nbsp, greater-than", QStringLiteral("&quot;&apos;&nbsp;&gt;"), QStringLiteral("\"' >")},
        {"names are case-sensitive", QStringLiteral("&AMP;&Lt;"), QStringLiteral("&AMP;&Lt;")},
        {"capital X is not a hex reference", QStringLiteral("&#X41;"), QStringLiteral("&#X41;")},
        {"a character beyond the BMP", QStringLiteral("&#x1F600;&#128512;"), QString::fromUcs4(U"\U0001F600\U0001F600")},
        {"zero and past the last code point", QStringLiteral("&#0;&#x110000;&#1114112;"), QStringLiteral("&#0;&#x110000;&#1114112;")},
        {"the last code point", QStringLiteral("&#x10FFFF;"), QString::fromUcs4(U"\U0010FFFF")},
        {"surrogates stay as written", QStringLiteral("&#xD800;&#56320;&#xDFFF;"), QStringLiteral("&#xD800;&#56320;&#xDFFF;")},
        {"a huge number does not wrap around", QStringLiteral("&#4294967361;&#x100000041;"), QStringLiteral("&#4294967361;&#x100000041;")},
        {"no semicolon, empty runs", QStringLiteral("&amp &#; &#x; &; a&b"), QStringLiteral("&amp &#; &#x; &; a&b")},
        {"an ampersand before a reference", QStringLiteral("&&amp;"), QStringLiteral("&&")},
        {"entities decode once", QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeNoticeEntities(c.input), c.expected) << c.name;
}

// Open marks behave as a stack, and a closing tag removes its match together with whatever was
// opened after it. In the first case the bold's closing finds the bold below the italic and drops
// both, so "y" is unmarked and the later italic closing has nothing to match. Neighbouring text
// with equal marks comes out as one piece, even when it came from separate tags.
TEST(NoticeRichTextWalk, MarksNestCombineAndCloseWithEverythingAboveThem)
{
    const QList<Case> cases = {
        {"closing the bold also removes the italic above it", QStringLiteral("<b><i>x</b>y</i>"), QStringLiteral("[bi]x[]y")},
        {"strong and em are bold and italic", QStringLiteral("<strong>a</strong><em>b</em><u>c</u>"), QStringLiteral("[b]a[i]b[u]c")},
        {"bold inside a link", QStringLiteral("<a href=\"https://x.test/\">a<b>b</b></a>"),
         QStringLiteral("[@https://x.test/]a[b@https://x.test/]b")},
        {"stray closings do nothing", QStringLiteral("</b></a></ul>x"), QStringLiteral("[]x")},
        {"unclosed marks run to the end", QStringLiteral("<b>a<i>b"), QStringLiteral("[b]a[bi]b")},
        {"same look merges", QStringLiteral("<b>a</b><b>b</b>"), QStringLiteral("[b]ab")},
        {"tag names ignore case and attributes", QStringLiteral("<B class=x>a</B >b"), QStringLiteral("[b]a[]b")},
        {"unknown and self-closing tags are dropped", QStringLiteral("<span>a</span><b/>b<img src=x/>"), QStringLiteral("[]ab")},
        {"empty and nameless tags are dropped", QStringLiteral("<>a< >b<->c"), QStringLiteral("[]abc")},
        {"a '<' without '>' is text", QStringLiteral("a<b"), QStringLiteral("[]a<b")},
        {"the text after an open '<' is entity-decoded", QStringLiteral("x < &amp;"), QStringLiteral("[]x < &")},
        {"comments are skipped", QStringLiteral("a<!-- <b> -->b"), QStringLiteral("[]ab")},
        {"an unclosed comment drops the rest", QStringLiteral("a<!-- b"), QStringLiteral("[]a")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(piecesText(c.input), c.expected) << c.name;
}

// A paragraph or list item starts a new line only when the current one has text, while a
// paragraph's closing adds a break after its own text, hence the final newline after "b". An inner
// list leaves the outer counter alone, so the item after it is number 2. Script and style are
// tracked separately: two openings need two closings, and while either is open nothing is written,
// not even a break.
TEST(NoticeRichTextWalk, ListsParagraphsAndBreaksMakeLines)
{
    const QList<Case> cases = {
        {"ordered list, then an item outside any list", QStringLiteral("<ol><li>one</li><li>two</li></ol><li>three"),
         QStringLiteral("1. one\n2. two\n• three")},
        {"unordered list", QStringLiteral("<ul><li>a<li>b</ul>"), QStringLiteral("• a\n• b")},
        {"nested lists keep their own counters", QStringLiteral("<ol><li>a<ul><li>b</ul><li>c</ol>"), QStringLiteral("1. a\n• b\n2. c")},
        {"two paragraphs opened, never closed", QStringLiteral("<p>first<p>second"), QStringLiteral("first\nsecond")},
        {"a paragraph after a break adds no empty line", QStringLiteral("a<br><p>b</p>"), QStringLiteral("a\nb\n")},
        {"br in any form", QStringLiteral("a<br>b<br/>c<BR />d</br>e"), QStringLiteral("a\nb\nc\nd\ne")},
        {"script and style content is dropped", QStringLiteral("a<script>alert('<b>x</b>')</script>b<style>p{}</style>c"),
         QStringLiteral("abc")},
        {"nested script needs both closings", QStringLiteral("<script><script></script>x</script>y"), QStringLiteral("y")},
        {"a stray script closing does not go below zero", QStringLiteral("</script>a"), QStringLiteral("a")},
        {"a self-closing script skips nothing", QStringLiteral("<script/>a"), QStringLiteral("a")},
        {"no break is taken inside a script", QStringLiteral("<script><br><p></script>a"), QStringLiteral("a")},
        {"a script's end tag does not end a style", QStringLiteral("<style>a</script>b</style>c"), QStringLiteral("c")},
        {"nor a style's a script", QStringLiteral("<script>a</style>b</script>c"), QStringLiteral("c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plainOf(c.input), c.expected) << c.name;
}

// A refused address costs the text only its link mark; the words still show. The scheme is
// compared without regard to case, unlike in noticeAbsoluteUrlOn, and the address keeps its own
// spelling. Entities inside an address are decoded, so the escaped ampersand reaches the link as a
// bare one.
TEST(NoticeRichTextWalk, OnlyHttpAndHttpsAddressesMakeLinks)
{
    const QList<Case> cases = {
        {"double quotes", QStringLiteral("<a href=\"https://a.test/x\">t</a>"), QStringLiteral("[@https://a.test/x]t")},
        {"single quotes, upper-case HREF and scheme", QStringLiteral("<a HREF = 'HTTP://a.test/'>t</a>"), QStringLiteral("[@HTTP://a.test/]t")},
        {"unquoted, entities decoded and trimmed", QStringLiteral("<a href=http://a.test/?a=1&amp;b=2>t</a>"),
         QStringLiteral("[@http://a.test/?a=1&b=2]t")},
        {"javascript is plain", QStringLiteral("<a href=\"javascript:alert(1)\">t</a>"), QStringLiteral("[]t")},
        {"an entity-hidden scheme is still not http", QStringLiteral("<a href=\"java&#115;cript:x\">t</a>"), QStringLiteral("[]t")},
        {"no address is plain", QStringLiteral("<a name=x>t</a>"), QStringLiteral("[]t")},
        {"file and relative addresses are plain", QStringLiteral("<a href=file:///etc/passwd>t</a><a href=/x>u</a>"),
         QStringLiteral("[]tu")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(piecesText(c.input), c.expected) << c.name;
}

TEST(NoticeRichTextWalk, NestingPastTheLimitIsIgnoredAndClosingsStayExact)
{
    // The italic is opened first, before the limit is reached, so it is still on the stack when
    // its closing arrives and takes the kept bolds with it. Bolds past the limit add nothing.
    const QString deepBold = QStringLiteral("<i>") + QStringLiteral("<b>").repeated(kNoticeMaxNesting * 3) + QStringLiteral("x")
        + QStringLiteral("</i>y");
    EXPECT_EQ(piecesText(deepBold), QStringLiteral("[bi]x[]y"));

    // Lists opened past the limit are closed by their own closings, not by an outer list's.
    const int deep = kNoticeMaxNesting + 10;
    // At least ten of these inner lists are past the limit. If the ignored openings were not
    // counted, their closings could go on to close the outer list, and "a" would lose its number.
    const QString lists = QStringLiteral("<ol>") + QStringLiteral("<ul>").repeated(deep) + QStringLiteral("</ul>").repeated(deep)
        + QStringLiteral("<li>a<li>b</ol><li>c");
    EXPECT_EQ(plainOf(lists), QStringLiteral("1. a\n2. b\n• c"));
}

class NoticeRichTextSpan : public ::testing::Test
{
protected:
    NoticeTextStyle style()
    {
        NoticeTextStyle base;
        base.font.setPixelSize(14);
        base.colour = QColor(0x11, 0x22, 0x33);
        return base;
    }
    const QColor link_{0x00, 0x66, 0xcc};
};

TEST_F(NoticeRichTextSpan, StylesPiecesAndRoutesLinkTapsThroughTheirHandlers)
{
    // Filled by noticeRichTextSpan with one entry for each accepted link. The refused javascript
    // link adds none, so the size is 1 and the link's format carries index 0.
    NoticeLinkHandlers handlers;
    QStringList opened;
    auto document = noticeRichTextSpan(
        QStringLiteral("plain <b>bold</b> <a href=\"https://a.test/\">go</a> <a href='javascript:x'>no</a>"), style(), link_,
        [&opened](const QString &url) { opened.append(url); }, handlers);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("plain bold go no"));
    ASSERT_EQ(handlers.size(), 1);
    handlers[0]();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://a.test/")});

    // The whole input is one line, so its fragments are all in the first block. The keys are
    // trimmed because unmarked text keeps its spaces: "plain " ends in one, and the refused link
    // joins the space before it as " no".
    QMap<QString, QTextCharFormat> formats;
    for (QTextBlock::iterator it = document->begin().begin(); !it.atEnd(); ++it)
        formats.insert(it.fragment().text().trimmed(), it.fragment().charFormat());
    EXPECT_EQ(formats[QStringLiteral("bold")].fontWeight(), 700);
    EXPECT_FALSE(formats[QStringLiteral("plain")].isAnchor());
    EXPECT_EQ(formats[QStringLiteral("plain")].foreground().color(), style().colour);
    const QTextCharFormat go = formats[QStringLiteral("go")];
    EXPECT_TRUE(go.isAnchor());
    EXPECT_EQ(go.intProperty(kNoticeLinkHandlerProperty), 0);
    EXPECT_TRUE(go.fontUnderline());
    EXPECT_EQ(go.foreground().color(), link_);
    EXPECT_FALSE(formats[QStringLiteral("no")].isAnchor());
}

TEST_F(NoticeRichTextSpan, LinesBecomeBlocksWithTheLineHeightAndEmptyHtmlIsEmpty)
{
    NoticeLinkHandlers handlers;
    auto document = noticeRichTextSpan(QStringLiteral("<p>a<p>b"), style(), link_, {}, handlers);
    ASSERT_EQ(document->blockCount(), 2);
    // One and a half times the 14 px font size from style().
    EXPECT_EQ(document->lastBlock().blockFormat().lineHeight(), 21);
    EXPECT_EQ(document->lastBlock().blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    // Skipped content leaves no piece behind, so nothing may reach the document, not even a blank
    // character.
    EXPECT_TRUE(noticeRichTextSpan(QStringLiteral("<script>x</script>"), style(), link_, {}, handlers)->isEmpty());
}

// A stub browser that records what it is asked to open.
class RecordingOpener : public UrlOpener
{
public:
    // A QCoro task runs at once up to its first suspension, and this one has none, so the address
    // is recorded before the call returns.
    QCoro::Task<void> open(QUrl url) override
    {
        opened.append(url.toString());
        co_return;
    }
    QStringList opened;
};

// Gives the point between the word's first and second characters in viewport coordinates, which is
// what a click sent to the viewport needs. The word must occur in the text: a failed search gives
// -1 and so position 0, the start of the document.
QPoint pointOf(NoticeRichText &text, const QString &word)
{
    const int at = text.document()->toPlainText().indexOf(word);
    QTextCursor cursor(text.document());
    cursor.setPosition(at + 1);
    return text.cursorRect(cursor).center();
}

TEST(NoticeRichTextView, ATapOnALinkOpensItInTheBrowserAndOtherTextOpensNothing)
{
    test::ShotFont font;
    const OvixTheme theme = ovixSnowTheme();
    auto opener = std::make_shared<RecordingOpener>();
    NoticeRichText text(QStringLiteral("<p><b>系统升级</b>通知</p><p>详情见 <a href=\"https://example.test/n/1\">公告页面</a>，"
                        "<a href=\"javascript:alert(1)\">不是链接</a>。</p><ol><li>第一步</li><li>第二步</li></ol>"),
                        theme, opener);
    // Far too low for the text, so the height check below can pass only if the view has grown to
    // fit its content.
    text.resize(360, 10);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    EXPECT_EQ(text.linkCount(), 1);
    EXPECT_GT(text.height(), 4 * 14); // fitted to its five lines

    // The two taps that must open nothing come before the real one, while the list is still empty;
    // the exact one-entry list at the end then covers all three.
    QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, pointOf(text, QStringLiteral("不是链接")));
    QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, pointOf(text, QStringLiteral("系统升级")));
    EXPECT_TRUE(opener->opened.isEmpty());
    QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, pointOf(text, QStringLiteral("公告页面")));
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("https://example.test/n/1")});
    EXPECT_TRUE(test::shotShowsContent(text, QStringLiteral("notice_rich_text.png")));
}

// Setting equal html does nothing, which shows in the document's address staying the same. After a
// real change the links are counted afresh: 2 in the new html, not 1 + 2 = 3.
TEST(NoticeRichTextView, RebuildsOnlyWhenTheHtmlChanges)
{
    const OvixTheme theme = ovixSnowTheme();
    NoticeRichText text(QStringLiteral("<a href=\"https://a.test/\">a</a>"), theme, nullptr);
    QTextDocument *first = text.document();
    text.setHtmlSource(QStringLiteral("<a href=\"https://a.test/\">a</a>"));
    EXPECT_EQ(text.document(), first);
    text.setHtmlSource(QStringLiteral("<a href=\"https://a.test/\">a</a> <a href=\"https://b.test/\">b</a>"));
    EXPECT_NE(text.document(), first);
    EXPECT_EQ(text.linkCount(), 2);
}

} // namespace
} // namespace orvane
