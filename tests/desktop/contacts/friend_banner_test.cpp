/*
 * Checks the friend request banner from its data to its pixels. A model holds a count and an
 * optional name, absorb() merges new requests into it, and dskFriendRequestBannerText turns the
 * result into the sentence shown. Further tests cover the search for new request ids, the time
 * format, the banner's place and clicks, and rendered shots.
 */
#include "desktop/panes/contacts/dsk_friend_request_banner.h"
#include "shot_font.h"
#include "shot.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// One step of absorb(): the model before, the count and name that arrive, and the model and text
// expected after. The name becomes part of the test's name, so it has to be unique and made of
// letters and digits.
struct BannerAbsorbCase
{
    const char *name;
    DskFriendRequestBannerModel before;
    int n;
    std::optional<QString> label;
    DskFriendRequestBannerModel after;
    QString text;
};

class FriendBannerAbsorbTest : public ::testing::TestWithParam<BannerAbsorbCase>
{
};

// The case is const, so absorb() has to return a new model and leave the old one alone. The text
// is made from that actual result, not from the expected model.
TEST_P(FriendBannerAbsorbTest, GrowsTheCountAndKeepsOneName)
{
    const BannerAbsorbCase &c = GetParam();
    const DskFriendRequestBannerModel after = c.before.absorb(c.n, c.label);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(dskFriendRequestBannerText(after), c.text);
}

// A name survives only while the count is 1. Lee plus one request from Ann gives 1 + 1 = 2 and no
// name, while an arrival of 0 changes nothing even though it carries a name. Names are trimmed, so
// one made of blanks counts as missing and the text falls back to 用户.
INSTANTIATE_TEST_SUITE_P(
    Models, FriendBannerAbsorbTest,
    ::testing::Values(
        BannerAbsorbCase{"OneNamed", {}, 1, QStringLiteral("  Lee "), {1, QStringLiteral("Lee")},
                         QStringLiteral("Lee 请求添加你为好友")},
        BannerAbsorbCase{"SecondDropsTheName", {1, QStringLiteral("Lee")}, 1, QStringLiteral("Ann"), {2, std::nullopt},
                         QStringLiteral("2 条新的好友申请")},
        BannerAbsorbCase{"ThreeAtOnce", {}, 3, std::nullopt, {3, std::nullopt}, QStringLiteral("3 条新的好友申请")},
        BannerAbsorbCase{"NoneFoundKeepsTheModel", {1, QStringLiteral("Lee")}, 0, QStringLiteral("Ann"),
                         {1, QStringLiteral("Lee")}, QStringLiteral("Lee 请求添加你为好友")},
        BannerAbsorbCase{"BlankNameReadsUser", {}, 1, QStringLiteral("   "), {1, std::nullopt},
                         QStringLiteral("用户 请求添加你为好友")}),
    [](const ::testing::TestParamInfo<BannerAbsorbCase> &info) { return std::string(info.param.name); });

TEST(FriendBannerTest, DiffFindsFirstOccurrencesOutsideTheKnownSet)
{
    // 5 occurs twice but is reported once, 3 is already known, and the new ids keep their input
    // order. The full set still includes 3.
    const DskPendingIdDiff diff = diffPendingFriendRequestIds({5, 3, 5, 9}, {3});
    EXPECT_EQ(diff.newIds, (QList<qint64>{5, 9}));
    EXPECT_EQ(diff.allIds, (QSet<qint64>{5, 3, 9}));
}

TEST(FriendBannerTest, RequestTimesAreLocalWithTwoDigitParts)
{
    // Builds the stamp from local time, so the expected texts hold in any time zone. The factor
    // 1000 turns milliseconds into the microseconds the function takes.
    const auto at = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    };
    EXPECT_EQ(dskFriendRequestWhen(at(2024, 3, 5, 9, 7)), QStringLiteral("2024-03-05 09:07"));
    EXPECT_EQ(dskFriendRequestWhen(at(2024, 11, 20, 23, 5)), QStringLiteral("2024-11-20 23:05"));
}

TEST(FriendBannerTest, LiesAtTheBottomRightAndRunsItsActions)
{
    // The banner is 360 wide with a margin of 16 to the right and bottom, so its left edge is at
    // 1200 - 16 - 360 = 824.
    EXPECT_EQ(dskFriendRequestBannerRect(QSize(1200, 800), DskFriendRequestBanner::kHeight),
              QRect(1200 - 16 - 360, 800 - 16 - DskFriendRequestBanner::kHeight, 360, DskFriendRequestBanner::kHeight));

    QWidget window;
    window.resize(1024, 620);
    QStringList log;
    auto *banner = new DskFriendRequestBanner({2, std::nullopt}, [&log] { log.append(QStringLiteral("view")); },
                                              [&log] { log.append(QStringLiteral("close")); }, &window);
    banner->placeInParent();
    // Uses the banner's real height, so only the width and the margins are fixed here.
    EXPECT_EQ(banner->geometry(), QRect(1024 - 16 - 360, 620 - 16 - banner->height(), 360, banner->height()));
    auto *text = banner->findChild<QWidget *>(QStringLiteral("dsk-friend-banner-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->accessibleName(), QStringLiteral("2 条新的好友申请"));
    auto *view = banner->findChild<QWidget *>(QStringLiteral("dsk-friend-banner-view"));
    auto *close = banner->findChild<QWidget *>(QStringLiteral("dsk-friend-banner-close"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("关闭"));
    window.show();
    QTest::mouseClick(view, Qt::LeftButton);
    QTest::mouseClick(close, Qt::LeftButton);
    // A click on the banner's own surface also runs the view action. The banner still exists after
    // the close click, which here only ran the callback.
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(log, (QStringList{"view", "close", "view"}));
}

// Set ORVANE_SNAPSHOT_DIR to look at the banner over a window, named and counted, and a
// name long enough to be cut.
TEST(FriendBannerShots, Render)
{
    const test::ShotFont shotFont;
    const QList<std::pair<QString, DskFriendRequestBannerModel>> shots = {
        {QStringLiteral("friend-banner-one.png"), {1, QStringLiteral("老李")}},
        {QStringLiteral("friend-banner-count.png"), {12, std::nullopt}},
        {QStringLiteral("friend-banner-long.png"),
         {1, QStringLiteral("一个非常非常长的备注名字，长到两行也放不下，看看最后是否被省略号截断了吧朋友们你们好")}},
    };
    for (const auto &[name, model] : shots) {
        // Each shot gets its own window, which owns the banner and deletes it at the end of the
        // round.
        QWidget window;
        window.resize(640, 240);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
        window.setPalette(palette);
        auto *banner = new DskFriendRequestBanner(model, [] {}, [] {}, &window);
        banner->placeInParent();
        window.show();
        // Lets the show and layout events run before the picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::shotShowsContent(window, name));
    }
}

} // namespace
} // namespace orvane
