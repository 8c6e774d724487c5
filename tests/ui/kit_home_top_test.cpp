/*
 * Checks how a count becomes the text and size of a badge, and that a pair of top buttons carries
 * its keys and tooltips and passes clicks to the right callbacks. Both glyph paths must also stay
 * inside their box.
 */
#include "ui/kit/friend_request_count_badge.h"
#include "ui/kit/home_top_actions.h"

#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FriendRequestCountBadge, ShowsTheCountBelowAHundredAnd99PlusFromThere)
{
    // The switch lies between 99, still printed in full, and 100; larger counts keep the same
    // text, so the pill stops growing.
    const QList<std::pair<int, QString>> cases = {
        {0, QStringLiteral("0")},      {3, QStringLiteral("3")},      {99, QStringLiteral("99")},
        {100, QStringLiteral("99+")},  {1000, QStringLiteral("99+")},
    };
    for (const auto &[count, text] : cases) {
        FriendRequestCountBadge badge(count, QStringLiteral("badge"));
        EXPECT_EQ(badge.text(), text) << count;
        EXPECT_EQ(badge.height(), 16);
        EXPECT_GE(badge.width(), 16) << "a single digit is still a round pill";
    }
    EXPECT_GT(friendRequestCountPillSize(QStringLiteral("99+")).width(),
              friendRequestCountPillSize(QStringLiteral("3")).width());
}

TEST(HomeTopActions, KeysTooltipsAndTheAnchorOfThePlusMenu)
{
    // Both locals are captured by reference, so they are declared before the widget and outlive
    // it.
    int searches = 0;
    QWidget *anchor = nullptr;
    HomeTopActions actions(ovixSnowTheme(), QStringLiteral("contacts"), [&searches] { ++searches; },
                           [&anchor](QWidget *at) { anchor = at; });
    // The given prefix becomes part of the object names: "contacts" leads to
    // "contactsAction-search".
    auto *search = actions.findChild<QWidget *>(QStringLiteral("contactsAction-search"));
    auto *plus = actions.findChild<QWidget *>(QStringLiteral("contactsAction-plus"));
    ASSERT_TRUE(search && plus);
    EXPECT_EQ(search->toolTip(), QStringLiteral("搜索"));
    EXPECT_EQ(plus->toolTip(), QStringLiteral("更多"));
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(searches, 1);
    // The callback receives the clicked button itself.
    EXPECT_EQ(anchor, plus);

    const QRectF box(0, 0, 24, 24);
    for (const HomeTopGlyph glyph : {HomeTopGlyph::search, HomeTopGlyph::plus})
        EXPECT_TRUE(box.contains(homeTopGlyphPath(glyph, box).boundingRect())) << int(glyph);
}

} // namespace
} // namespace orvane
