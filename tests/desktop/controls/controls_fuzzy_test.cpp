/*
 * Checks the fuzzy match rule on its own and then the filter dropdown that shows options by it.
 * The fixture puts the dropdown in a real active window, because its list opens and closes with
 * the focus of its field. Typing filters the rows and reports the query, and pressing a row
 * reports its value. Both callbacks append to lists that the tests compare, and shownKeys() reads
 * back the visible rows.
 */
#include "desktop/controls/dsk_filter_dropdown.h"
#include "desktop/controls/dsk_fuzzy_hit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A query hits when one of the texts contains its letters in order, gaps allowed, ignoring case
// and outer blanks. "zs" finds z and then s in "Zhang San"; "sz" fails because no z follows the s.
// A blank query hits nothing.
TEST(DskFuzzyHit, MatchesContainedTextAndLettersInOrder)
{
    struct Case
    {
        // Printed when a row fails, to tell which rule broke.
        const char *why;
        QString query;
        QStringList texts;
        bool hit;
    };
    const Case cases[] = {
        {"blank query", QStringLiteral("   "), {QStringLiteral("anna")}, false},
        {"trimmed, case-folded", QStringLiteral("  ANN "), {QStringLiteral("Joanna")}, true},
        {"first letters of two words", QStringLiteral("zs"), {QStringLiteral("Zhang San")}, true},
        {"same letters reversed", QStringLiteral("sz"), {QStringLiteral("Zhang San")}, false},
        {"empty label, secondary matches", QStringLiteral("bob"), {QString(), QStringLiteral("bob@x")}, true},
        {"empty label only", QStringLiteral("a"), {QString(), QStringLiteral("  ")}, false},
        {"Chinese subsequence", QStringLiteral("张三"), {QStringLiteral("张小三")}, true},
        {"letter missing", QStringLiteral("zsx"), {QStringLiteral("zhang san")}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dskFuzzyHit(c.query, c.texts), c.hit) << c.why;
}

// A dropdown in a shown, active window, so focus changes really happen.
class FilterDropdownTest : public ::testing::Test
{
protected:
    // Done in SetUp and not in a constructor, because ASSERT macros return from the function and a
    // constructor does not allow that.
    void SetUp() override
    {
        // Each option is a value, a label and a secondary text that can match as well; Bob's is
        // empty.
        dropdown.setOptions({{1, QStringLiteral("Anna"), QStringLiteral("a1")},
                             {2, QStringLiteral("Bob"), QString()},
                             {3, QStringLiteral("张三"), QStringLiteral("zhangsan")}});
        dropdown.setOnPick([this](const QVariant &value) { picked.append(value.toInt()); });
        dropdown.setOnQuery([this](const QString &text) { queries.append(text); });
        dropdown.resize(240, 300);
        dropdown.show();
        dropdown.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dropdown));
    }

    // Option keys on the panel now (rows being replaced are hidden and on their way out).
    QStringList shownKeys()
    {
        // Rows dropped with deleteLater() wait for the event loop, which the tests do not run
        // here, so their deletion is forced first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList keys;
        for (QWidget *row : dropdown.findChildren<QWidget *>()) {
            // The field's own name starts with the same prefix and has to be left out. The
            // "dsk-filter-empty" line does count as a key, and the no-match test relies on that.
            if (row->isVisible() && row->objectName().startsWith(QStringLiteral("dsk-filter-")) &&
                row->objectName() != QStringLiteral("dsk-filter-field"))
                keys.append(row->objectName());
        }
        // findChildren gives no promise about screen order, so the names are sorted; these tests
        // say nothing about the order of the rows.
        keys.sort();
        return keys;
    }

    DskFilterDropdown dropdown{SkinPalette::dark(), QStringLiteral("dsk-filter-field"), QStringLiteral("查找成员")};
    QList<int> picked;
    QStringList queries;
};

TEST_F(FilterDropdownTest, ListsEveryOptionOnlyWhileFocused)
{
    dropdown.field()->clearFocus(); // the window gave it the focus on activation
    EXPECT_FALSE(dropdown.isOpen());
    EXPECT_TRUE(shownKeys().isEmpty());
    dropdown.field()->setFocus();
    EXPECT_TRUE(dropdown.isOpen());
    EXPECT_EQ(shownKeys(), (QStringList{QStringLiteral("dsk-filter-option-Anna"), QStringLiteral("dsk-filter-option-Bob"),
                                        QStringLiteral("dsk-filter-option-张三")}));
}

TEST_F(FilterDropdownTest, FiltersByLabelOrSecondaryAndSaysWhenNothingMatches)
{
    dropdown.field()->setFocus();
    // The label 张三 has no Latin letters; "zs" matches through the secondary text zhangsan. Each
    // key press reports a query, hence "z" and then "zs".
    QTest::keyClicks(dropdown.field(), QStringLiteral("zs"));
    EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("dsk-filter-option-张三")});
    EXPECT_EQ(queries, (QStringList{QStringLiteral("z"), QStringLiteral("zs")}));
    dropdown.field()->setText(QStringLiteral("qqq"));
    EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("dsk-filter-empty")});
    EXPECT_EQ(dropdown.findChild<QLabel *>(QStringLiteral("dsk-filter-empty"))->text(), QStringLiteral("没有匹配"));
}

TEST_F(FilterDropdownTest, PressOnAnOptionPicksItClearsTheFieldAndCloses)
{
    dropdown.field()->setFocus();
    dropdown.field()->setText(QStringLiteral("bo"));
    QWidget *row = dropdown.findChild<QWidget *>(QStringLiteral("dsk-filter-option-Bob"));
    ASSERT_NE(row, nullptr);
    // There is no release: the pick, the cleared field and the closing must all happen on the
    // press.
    QTest::mousePress(row, Qt::LeftButton);
    // The reported value is the option's 2, not its position or its label.
    EXPECT_EQ(picked, QList<int>{2});
    EXPECT_TRUE(dropdown.field()->text().isEmpty());
    EXPECT_FALSE(dropdown.field()->hasFocus());
    EXPECT_FALSE(dropdown.isOpen());
    EXPECT_TRUE(shownKeys().isEmpty());
}

} // namespace
} // namespace orvane
