/*
 * Checks functions that patch moments and turn them into text: likes, comments, viewer names, time
 * labels and picture errors. A patch takes a MomentItem and returns the changed one, so a test can
 * start again from the same item and compare results. The labels are matched as exact Chinese
 * wording, so a change of text in the rules has to be made here as well.
 */
#include "social/moment_rules.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(SharedMomentRules, LikePatchesMoveCountNamesAndFlag)
{
    MomentItem moment;
    moment.likeCount = 1;
    // The count (1) and the names (3) disagree, so the checks below show that a patch moves
    // likeCount by one instead of recounting the list.
    moment.likeNames = {QStringLiteral("我"), QStringLiteral("乙"), QStringLiteral("我")};
    const MomentItem liked = applyMomentLike(moment, QStringLiteral(" 甲 "));
    EXPECT_EQ(liked.likeCount, 2);
    EXPECT_TRUE(liked.likedByMe);
    EXPECT_EQ(liked.likeNames.last(), QStringLiteral("甲"));
    EXPECT_EQ(applyMomentLike(moment, QStringLiteral("  ")).likeNames, moment.likeNames);

    const MomentItem unliked = applyMomentUnlike(moment, QStringLiteral("我"));
    EXPECT_EQ(unliked.likeCount, 0);
    EXPECT_EQ(unliked.likeNames, (QList<QString>{QStringLiteral("我"), QStringLiteral("乙")})) << "the last one goes";
    EXPECT_EQ(applyMomentUnlike(unliked, QStringLiteral("我")).likeCount, 0) << "never below 0";

    MomentItem commented = moment;
    for (qint64 id : {1, 2, 3})
        commented = applyMomentComment(commented, MomentCommentItem{id});
    EXPECT_EQ(commented.commentCount, 3);
    ASSERT_EQ(commented.latestComments.size(), 2);
    EXPECT_EQ(commented.latestComments.at(0).id, 3);
    // The list keeps two comments, newest first, so adding 1, 2, 3 leaves 3, 2. Removing 3 leaves
    // one entry, because comment 1 has already dropped out and cannot move up.
    const MomentItem removed = applyMomentCommentRemoved(commented, 3);
    EXPECT_EQ(removed.commentCount, 2);
    EXPECT_EQ(removed.latestComments.size(), 1);
}

TEST(SharedMomentRules, LikeLinesAndViewerNames)
{
    EXPECT_EQ(momentLikeLine({}, 3), std::nullopt);
    EXPECT_EQ(momentLikeLine({QStringLiteral("甲")}, 3), QStringLiteral("♡ 甲等3人"));
    EXPECT_EQ(momentLikeLine({QStringLiteral("甲"), QStringLiteral("乙")}, 2), QStringLiteral("♡ 甲，乙"));
    // The first name is trimmed and cut to eight characters, and it is used because a blank second
    // name counts as none.
    EXPECT_EQ(momentViewerName(QStringLiteral(" abcdefghijk "), QStringLiteral("  ")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(momentViewerName(QStringLiteral("abc"), QStringLiteral(" 小明 ")), QStringLiteral("小明"));
    EXPECT_EQ(momentViewerName(QString()), QString());
}

TEST(SharedMomentRules, TimeLabelsByDistanceAndCalendarDay)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 30), QTimeZone::systemTimeZone());
    const auto micros = [](const QDateTime &at) { return at.toMSecsSinceEpoch() * 1000; };
    struct Case
    {
        QDateTime at;
        QString expected;
    };
    // The clock stands at 15:30 on 10 March. A time 30 seconds ahead still reads as just now, 300
    // seconds give 5 minutes, and the year appears only when it differs from the current one.
    const QList<Case> cases{
        {now.addSecs(30), QStringLiteral("刚刚")},
        {now.addSecs(-59), QStringLiteral("刚刚")},
        {now.addSecs(-60 * 5), QStringLiteral("5 分钟前")},
        {now.addSecs(-3600 * 3), QStringLiteral("3 小时前")},
        {QDateTime(QDate(2026, 3, 9), QTime(8, 5), QTimeZone::systemTimeZone()), QStringLiteral("昨天 08:05")},
        {QDateTime(QDate(2026, 1, 2), QTime(9, 7), QTimeZone::systemTimeZone()), QStringLiteral("01-02 09:07")},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 0), QTimeZone::systemTimeZone()),
         QStringLiteral("2025-12-31 23:00")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatMomentTime(micros(c.at), micros(now)), c.expected) << c.expected.toStdString();
}

TEST(SharedMomentRules, PicturesAreCheckedByTypeThenSize)
{
    struct Case
    {
        const char *name;
        qint64 size;
        std::optional<QString> expected;
    };
    const QString type = QStringLiteral("图片仅支持 jpg、png、webp、gif");
    // The size limit is inclusive: 10485760 is 10 * 1024 * 1024 and passes, one byte more fails.
    // In the last case the dot belongs to the folder, so the file has no extension.
    const QList<Case> cases = {
        {"PHOTO.JPEG", 1, std::nullopt},
        {"a.webp", 10485760, std::nullopt},
        {"a.webp", 10485761, QStringLiteral("图片不能超过 10MB")},
        {"a.gif", 0, QStringLiteral("文件为空")},
        {"photo", 5, type},
        {"photo.", 5, type},
        {"photo.bmp", 5, type},
        {"dir.png/photo", 5, type},
    };
    for (const Case &c : cases)
        EXPECT_EQ(momentImageError(QString::fromUtf8(c.name), c.size), c.expected) << c.name;
}

} // namespace
} // namespace orvane::test
