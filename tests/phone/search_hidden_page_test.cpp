// The hidden search face: the pause before a search, the latest search alone showing, and what
// the body shows meanwhile.
#include "core/async/sleep.h"
#include "phone/search/highlighted_text.h"
#include "phone/search/search_hidden_page.h"
#include "search/highlight.h"
#include "ui/prefs/skin_controller.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The clock must outlive the coroutine, which holds just a pointer to it, while the answer is a
// by-value parameter and lives in the coroutine's frame. The search ends one second of manual time
// after it began, so a test can place its end between other events.
QCoro::Task<SearchSnapshot> slowSearch(ManualTime *time, SearchSnapshot answer)
{
    co_await sleepFor(*time, std::chrono::seconds(1));
    co_return answer;
}

// The page under test is a local of the test body or is deleted in it, so it goes before the clock
// and the lists that the callbacks reach through this.
class SearchHiddenTest : public ::testing::Test
{
protected:
    SearchHiddenPageArgs args(SearchSnapshot answer = {})
    {
        SearchHiddenPageArgs args;
        args.timers = &time;
        // The query is recorded when the search starts, not when it ends, so the size of queries
        // tells whether the pause has run out.
        args.run = [this, answer](QString query) {
            queries.append(query);
            return slowSearch(&time, answer);
        };
        args.onBack = [this] { ++backs; };
        args.onOpenMessage = [this](MessageSearchHit hit) { openedMessages.append(hit.conversationTitle); };
        return args;
    }

    // One hit of each kind, so all three groups get a row with index 0.
    static SearchSnapshot someHits()
    {
        SearchSnapshot snapshot;
        MessageSearchHit hit;
        hit.text = QStringLiteral("明天 <b>开会</b> 吗");
        hit.conversationTitle = QStringLiteral("小王");
        snapshot.messages = {hit};
        snapshot.friends = {ContactSearchHit{QStringLiteral("ov2"), QStringLiteral("开会达人"), std::nullopt}};
        snapshot.groups = {GroupSearchHit{QStringLiteral("t9"), QStringLiteral("开会群")}};
        return snapshot;
    }

    ManualTime time;
    QStringList queries;
    QStringList openedMessages;
    int backs = 0;
};

TEST_F(SearchHiddenTest, ThreeLettersWithinThePauseStartOneSearchForTheLastText)
{
    SearchHiddenPage page(args(), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page.field()->setText(QStringLiteral("a"));
    time.advance(std::chrono::milliseconds(100));
    page.field()->setText(QStringLiteral("ab"));
    time.advance(std::chrono::milliseconds(100));
    page.field()->setText(QStringLiteral("abc "));
    // An edit starts the pause anew. The edits fall at 0, 100 and 200 ms and this stops at 499 ms,
    // 299 after the last one; a pause counted from the first edit would have run out at 300.
    time.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(queries.isEmpty());
    time.advance(std::chrono::milliseconds(1));
    // Exactly one entry shows that "a" and "ab" were never searched for and that the trailing
    // space of "abc " was trimmed.
    EXPECT_EQ(queries, QStringList{QStringLiteral("abc")});
    EXPECT_EQ(page.bodyKey(), QStringLiteral("loading"));
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return page.state().snapshot().has_value(); }));
    EXPECT_EQ(page.bodyKey(), QStringLiteral("searchEmpty"));
}

TEST_F(SearchHiddenTest, ClearingMidSearchShowsTheHintAndDropsTheResult)
{
    SearchHiddenPage page(args(someHits()), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page.field()->setText(QStringLiteral("开会"));
    time.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(queries.size(), 1);
    page.field()->clear();
    EXPECT_EQ(page.bodyKey(), QStringLiteral("searchScopeHint")) << "at once, not after the search";
    time.advance(std::chrono::seconds(1));
    // The predicate is never true, so this waits out its 20 ms and gives a wrongly kept answer
    // time to land before the state is checked.
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(page.state().snapshot());
    EXPECT_EQ(page.bodyKey(), QStringLiteral("searchScopeHint"));
}

TEST_F(SearchHiddenTest, AnOlderSearchEndingLaterIsDropped)
{
    SearchHiddenPage page(args(someHits()), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page.field()->setText(QStringLiteral("开"));
    // submit does not wait for the pause. The first search runs from 0 to 1000 ms and the second
    // from 500 to 1500 ms, so the old answer arrives while the new one is pending.
    page.state().submit(QStringLiteral("开"));
    time.advance(std::chrono::milliseconds(500));
    page.field()->setText(QStringLiteral("开会"));
    page.state().submit(QStringLiteral("开会"));
    time.advance(std::chrono::milliseconds(500)); // the first search ends now
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(page.state().snapshot()) << "the first search's answer is not the field's";
    time.advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(spinUntil([&] { return page.state().snapshot().has_value(); }));
    EXPECT_EQ(page.bodyKey(), QStringLiteral("results"));
    for (const char *key : {"searchGroup-messages", "searchGroup-contacts", "searchGroup-groups", "searchHit-message-0",
                            "searchHit-contact-0", "searchHit-group-0"})
        EXPECT_NE(page.findChild<QWidget *>(QString::fromLatin1(key)), nullptr) << key;
}

TEST_F(SearchHiddenTest, AFailedSearchShowsNothingFoundAndTheCloudLine)
{
    SearchHiddenPageArgs given = args();
    // The co_return is never reached, but it makes the lambda a coroutine: the exception is kept
    // in the task and thrown where that is awaited, instead of leaving the call to run.
    given.run = [](QString) -> QCoro::Task<SearchSnapshot> {
        throw std::runtime_error("offline");
        co_return SearchSnapshot{};
    };
    SearchHiddenPage page(std::move(given), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page.field()->setText(QStringLiteral("x"));
    page.state().submit(QStringLiteral("x"));
    // A failed search also ends in a snapshot, so the page does not stay at loading.
    ASSERT_TRUE(spinUntil([&] { return page.state().snapshot().has_value(); }));
    EXPECT_EQ(page.bodyKey(), QStringLiteral("searchEmpty"));
    EXPECT_NE(page.findChild<QLabel *>(QStringLiteral("searchCloudUnavailable")), nullptr);
}

TEST_F(SearchHiddenTest, InactiveTheFieldHidesButKeepsItsText)
{
    SearchHiddenPage page(args(), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page.resize(420, 700);
    // A child of a window that is not shown is never visible, so without this the first visibility
    // check would prove nothing.
    page.show();
    page.field()->setText(QStringLiteral("abc"));
    page.setActive(false);
    EXPECT_FALSE(page.field()->isVisible());
    EXPECT_EQ(page.bodyKey(), QString());
    page.setActive(true);
    EXPECT_TRUE(page.field()->isVisible());
    EXPECT_EQ(page.field()->text(), QStringLiteral("abc"));
}

// A page destroyed while its search runs: the answer lands nowhere.
TEST_F(SearchHiddenTest, DestroyedMidSearchDropsTheAnswer)
{
    auto *page = new SearchHiddenPage(args(someHits()), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page->field()->setText(QStringLiteral("开会"));
    time.advance(std::chrono::milliseconds(300));
    ASSERT_EQ(queries.size(), 1);
    delete page;
    // The search ends after the page is gone. Nothing is asserted: the resumed task has to finish
    // without touching the page.
    time.advance(std::chrono::seconds(1));
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
}

// Outside text is drawn as text: markup in a message shows as its characters.
TEST(HighlightedText, SlicesAreDrawnAsPlainTextAndCutToTwoLines)
{
    const QList<HighlightSlice> slices = highlightSlices(QStringLiteral("<b>开会</b> 在 <i>三楼</i>"), QStringLiteral("开会"));
    HighlightedText text(slices, HighlightInks{Qt::gray, Qt::black, Qt::yellow}, 2);
    EXPECT_EQ(text.text(), QStringLiteral("<b>开会</b> 在 <i>三楼</i>"));

    QFont font = QApplication::font();
    font.setPixelSize(14);
    // The match stands behind 400 wide characters, so cutting to two lines has to drop it and end
    // in an ellipsis.
    const QList<HighlightSlice> long_ = highlightSlices(QString(400, QChar(u'字')) + QStringLiteral("开会"), QStringLiteral("开会"));
    const QList<HighlightSlice> fitted = fitHighlightSlices(long_, font, 200, 2);
    QString shown;
    for (const HighlightSlice &slice : fitted)
        shown += slice.text;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // At 14 px about 14 such characters fit into 200 px, so two lines hold about 28; 60 leaves
    // room for other fonts.
    EXPECT_LT(shown.size(), 60);
    EXPECT_EQ(fitHighlightSlices(slices, font, 400, 2), slices) << "what fits stays whole";
}

TEST_F(SearchHiddenTest, ResultsScreenShowsItsSections)
{
    SearchHiddenPage page(args(someHits()), true, ovixThemeFor(SkinThemeMode::light, false, false));
    page.resize(420, 860);
    page.show();
    page.field()->setText(QStringLiteral("开会"));
    page.state().submit(QStringLiteral("开会"));
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return page.bodyKey() == QLatin1String("results"); }));
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("search_hidden_results.png")));
}

} // namespace
} // namespace orvane::test
