/*
 * Checks the texts shown for a favourite's detail: where it came from and when, a file's name and
 * size, and whether its title gets a line of its own. The tests build small items with two
 * helpers, pass them to the presentation functions and compare the exact strings. Most cases are
 * independent table rows, but the source name test first records a hint in state shared by the
 * whole process, then follows items through presenting and a later refresh.
 */
#include "favorites/detail/favorite_detail_present.h"
#include "im/favourites/favourite_source_hints.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Instants count microseconds, hence the factor of 1000 on Qt's milliseconds. Local time is used
// so that the expected calendar dates hold in whatever time zone the tests run.
Instant localInstant(int year, int month, int day, int hour = 9, int minute = 5)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

// The fixed creation day is what the subtitles below show as 2026/3/7 when an item has no message
// time.
FavoriteItem favourite(qint64 id, const QString &kind)
{
    FavoriteItem item;
    item.id = id;
    item.favType = kind;
    item.createdAt = localInstant(2026, 3, 7);
    return item;
}

TEST(FavoriteDetailPresent, SourceFallbackNamesTheKindsAndKeepsOthersTrimmed)
{
    // Known kinds map to a label and an unknown one is shown trimmed. A blank source must end like
    // a missing one, with the general label.
    const struct
    {
        std::optional<QString> source;
        QString name;
    } cases[] = {
        {QStringLiteral("group"), QStringLiteral("群聊")},    {QStringLiteral("chat"), QStringLiteral("私聊")},
        {QStringLiteral("moment"), QStringLiteral("朋友圈")}, {QStringLiteral("web"), QStringLiteral("网页")},
        {QStringLiteral(" 剪藏 "), QStringLiteral("剪藏")},   {QStringLiteral("  "), QStringLiteral("收藏")},
        {std::nullopt, QStringLiteral("收藏")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(favoriteSourceFallback(c.source), c.name) << c.source.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(FavoriteDetailPresent, SourceNameComesFromItemThenKeepThenHintThenKind)
{
    // Hints live for the whole run: these ids are this test's own.
    rememberFavoriteSource(9101, localInstant(2025, 12, 24), QStringLiteral(" 周末爬山群 "));

    FavoriteItem hinted = favourite(9101, QStringLiteral("text"));
    // A kind is set as well, so this shows that the remembered name outranks the kind's label.
    hinted.source = QStringLiteral("group");
    const FavoriteItem shown = presentFavoriteDetail(hinted);
    EXPECT_EQ(shown.sourceName, QStringLiteral("周末爬山群"));
    EXPECT_EQ(shown.messageAt, localInstant(2025, 12, 24));
    EXPECT_EQ(favoriteDetailSubtitle(shown), QStringLiteral("来自 周末爬山群 2025/12/24"));
    // Without presenting, the hint still names it.
    EXPECT_EQ(favoriteDetailSubtitle(hinted), QStringLiteral("来自 周末爬山群 2025/12/24"));

    FavoriteItem group = favourite(9102, QStringLiteral("text"));
    group.source = QStringLiteral("group");
    // With no hint for this id, both parts fall back: the name to the kind's label and the date to
    // the creation time, without zero padding.
    EXPECT_EQ(favoriteDetailSubtitle(presentFavoriteDetail(group)), QStringLiteral("来自 群聊 2026/3/7"));
    FavoriteItem blank = favourite(9103, QStringLiteral("text"));
    blank.source = QStringLiteral(" ");
    EXPECT_EQ(favoriteDetailSubtitle(presentFavoriteDetail(blank)), QStringLiteral("来自 收藏 2026/3/7"));

    // A thinner refresh keeps what was shown; its own values win when it has them.
    FavoriteItem earlier = favourite(9104, QStringLiteral("link"));
    earlier.sourceName = QStringLiteral("老同学");
    earlier.messageAt = localInstant(2024, 1, 2);
    // The refreshed item has neither name nor message time, so both must come from the earlier
    // one.
    const FavoriteItem kept = presentFavoriteDetail(favourite(9104, QStringLiteral("link")), earlier);
    EXPECT_EQ(kept.sourceName, QStringLiteral("老同学"));
    EXPECT_EQ(kept.messageAt, localInstant(2024, 1, 2));
    FavoriteItem fresh = favourite(9104, QStringLiteral("link"));
    fresh.sourceName = QStringLiteral("新名字");
    EXPECT_EQ(presentFavoriteDetail(fresh, earlier).sourceName, QStringLiteral("新名字"));
}

TEST(FavoriteDetailPresent, FileNamesSizesAndTheSeparateTitle)
{
    // A title that isn't blank wins over the address. Otherwise the last non-empty path segment is
    // used, so a trailing slash still gives report.pdf.
    const struct
    {
        std::optional<QString> title;
        std::optional<QString> url;
        QString name;
    } names[] = {
        {QStringLiteral(" 报告.pdf "), QStringLiteral("https://h/f/x.bin"), QStringLiteral("报告.pdf")},
        {std::nullopt, QStringLiteral(" https://h/files/report.pdf/ "), QStringLiteral("report.pdf")},
        {QStringLiteral(""), QStringLiteral("https://h/a//b.zip"), QStringLiteral("b.zip")},
        {std::nullopt, QStringLiteral("  "), QStringLiteral("未命名文件")},
        {std::nullopt, std::nullopt, QStringLiteral("未命名文件")},
    };
    for (const auto &c : names) {
        FavoriteItem file = favourite(1, QStringLiteral("file"));
        file.title = c.title;
        file.url = c.url;
        EXPECT_EQ(favoriteFileName(file), c.name) << c.url.value_or(QString()).toStdString();
        // A file's title is its name: never a line of its own.
        EXPECT_FALSE(favoriteShowsSeparateTitle(file));
    }

    // The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it stays in
    // KB and rounds up to 1024.0.
    const struct
    {
        std::optional<qint64> bytes;
        QString text;
    } sizes[] = {
        {std::nullopt, QStringLiteral("未知大小")}, {0, QStringLiteral("0 B")},
        {1023, QStringLiteral("1023 B")},           {1024, QStringLiteral("1.0 KB")},
        {1536, QStringLiteral("1.5 KB")},           {1048575, QStringLiteral("1024.0 KB")},
        {1048576, QStringLiteral("1.0 MB")},        {52428800, QStringLiteral("50.0 MB")},
    };
    // In a failure message, -1 marks the row with no size.
    for (const auto &c : sizes)
        EXPECT_EQ(favoriteFormatBytes(c.bytes), c.text) << c.bytes.value_or(-1);

    // The title is compared with the trimmed content, so padding alone doesn't make it separate.
    // The text row differs from its content and still gets no line, because the kind decides
    // there.
    const struct
    {
        QString kind;
        std::optional<QString> title;
        std::optional<QString> content;
        bool separate;
    } titles[] = {
        {QStringLiteral("link"), QStringLiteral("文章"), QStringLiteral(" 文章 "), false},
        {QStringLiteral("link"), QStringLiteral("文章"), QStringLiteral("别的"), true},
        {QStringLiteral("link"), QStringLiteral("文章"), std::nullopt, true},
        {QStringLiteral("link"), QStringLiteral("  "), QStringLiteral("x"), false},
        {QStringLiteral("text"), QStringLiteral("标题"), QStringLiteral("正文"), false},
        {QStringLiteral("image"), QStringLiteral("海边"), std::nullopt, true},
    };
    for (const auto &c : titles) {
        FavoriteItem item = favourite(1, c.kind);
        item.title = c.title;
        item.content = c.content;
        EXPECT_EQ(favoriteShowsSeparateTitle(item), c.separate) << c.kind.toStdString();
    }
}

} // namespace
} // namespace orvane
