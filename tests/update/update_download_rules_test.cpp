/*
 * Checks the plain functions and value types behind an update download by calling them directly,
 * with no server, timer or file involved. Most tests feed literal inputs through a table or a few
 * single calls and compare the exact result, so a changed boundary shows up as one failing row.
 * Between them they cover when progress is sent and at what rate, which file name a link yields,
 * where a partial answer starts and in which order links are tried.
 */
#include "update/download/update_body_transfer.h"
#include "update/download/update_download_task.h"
#include "update/download/update_file_name.h"
#include "update/download/update_link_probes.h"
#include "update/update_install_exception.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using std::chrono::milliseconds;

// Both triggers need an increase. The row with 400 received after 500 sent shows it: the percent
// differs, 40 against 50, and 5000 ms have passed, yet nothing is sent. With a total of 0 there is
// no percent to compare, so 900 against 500 still waits for the full 500 ms.
TEST(UpdateDownloadRules, ProgressIsSentPerWholePercentOrEveryHalfSecond)
{
    struct Case
    {
        milliseconds elapsed;
        qint64 received, lastSent, total;
        bool sent;
    };
    const Case cases[] = {
        {milliseconds(400), 505, 500, 1000, false}, // still 50 %
        {milliseconds(400), 510, 500, 1000, true},  // 51 %
        {milliseconds(500), 501, 500, 1000, true},  // half a second: any increase
        {milliseconds(500), 500, 500, 1000, false}, // no increase
        {milliseconds(5000), 400, 500, 1000, false}, // a smaller count never
        {milliseconds(499), 900, 500, 0, false},    // no total: time alone
        {milliseconds(500), 900, 500, 0, true},
    };
    for (const Case &c : cases) {
        // All rows share one expectation, so the trace is what tells which of them failed.
        SCOPED_TRACE(testing::Message() << c.elapsed.count() << " ms " << c.received << "/" << c.total);
        EXPECT_EQ(shouldEmitDownloadProgress(c.elapsed, c.received, c.lastSent, c.total), c.sent);
    }
}

TEST(UpdateDownloadRules, BytesPerSecond)
{
    EXPECT_EQ(downloadBytesPerSecond(1000, milliseconds(500)), 2000);
    // 7 * 1000 / 3 is 2333.33, and the fraction is dropped.
    EXPECT_EQ(downloadBytesPerSecond(7, milliseconds(3)), 2333);
    // No bytes or no elapsed time gives an absent rate instead of 0; the second case would
    // otherwise divide by zero.
    EXPECT_EQ(downloadBytesPerSecond(0, milliseconds(500)), std::nullopt);
    EXPECT_EQ(downloadBytesPerSecond(100, milliseconds(0)), std::nullopt);

    // An absent rate keeps the one before; a file path and an error do not carry over.
    UpdateDownloadTask task;
    task = task.next(UpdateDownloadState::Downloading, 10, 100, std::nullopt, std::nullopt, 2000);
    // Only the state and the error are given here, so the counts 10 and 100 and the rate 2000
    // checked below must come from the previous value.
    task = task.next(UpdateDownloadState::Failed, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("x"));
    EXPECT_EQ(task.bytesPerSecond, 2000);
    EXPECT_EQ(task.received, 10);
    EXPECT_EQ(task.total, 100);
    task = task.next(UpdateDownloadState::Downloading);
    EXPECT_EQ(task.error, std::nullopt);
}

TEST(UpdateDownloadRules, PackageFileNameFromTheLink)
{
    struct Case
    {
        const char *url;
        const char *version;
        const char *name;
    };
    // The segment is percent-decoded before it is cleaned: %E6%96%B0 is three bytes but one
    // character, so it becomes a single underscore. The query and a trailing slash do not count
    // towards the name.
    const Case cases[] = {
        {"https://dl.example.invalid/pkg/a b.apk", "1.2.0", "a_b.apk"},
        {"https://dl.example.invalid/pkg/a%20b.apk?x=1", "1.2.0", "a_b.apk"},
        {"https://dl.example.invalid/pkg/orvane_1.2.0_amd64.deb/", "1.2.0", "orvane_1.2.0_amd64.deb"},
        {"https://dl.example.invalid/pkg/%E6%96%B0.deb", "1.2.0", "_.deb"},
        // No segment, or a hidden one: the brand's own name, through the same rule.
        {"https://dl.example.invalid/", "1.2.0", "orvane-1.2.0.deb"},
        {"https://dl.example.invalid/pkg/.apk", "1.2.0", "orvane-1.2.0.deb"},
        {"https://dl.example.invalid/pkg/..", "1.2.0+7", "orvane-1.2.0_7.deb"},
        {"https://dl.example.invalid/pkg/%2E%2E", "../../x", "orvane-.._.._x.deb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(updateFileNameFor(QString::fromUtf8(c.url), QString::fromUtf8(c.version), QStringLiteral("orvane")),
                  QString::fromUtf8(c.name));
    }
    // The brand's leading dot is replaced too, so the fallback cannot produce a hidden file.
    EXPECT_EQ(updateFileNameFor(QStringLiteral("/"), QStringLiteral("1.0.0"), QStringLiteral(".x")), QStringLiteral("_x-1.0.0.deb"));
    // Longer than a file system takes: the last 255 characters, where the type is.
    const QString longName = QString(300, QLatin1Char('a')) + QStringLiteral(".deb");
    // 300 letters plus ".deb" make 304 characters; the cut drops 49 from the front and keeps the
    // extension.
    EXPECT_EQ(updateFileNameFor(QStringLiteral("https://dl.example.invalid/pkg/") + longName, QStringLiteral("1.2.0"),
                                QStringLiteral("orvane")),
              longName.right(255));
    const QString longVersion(300, QLatin1Char('9'));
    // The limit also holds for the fallback name, where the cut takes the brand and the first
    // digits of the version.
    EXPECT_EQ(updateFileNameFor(QStringLiteral("https://dl.example.invalid/"), longVersion, QStringLiteral("orvane")),
              (longVersion + QStringLiteral(".deb")).right(255));
}

TEST(UpdateDownloadRules, ContentRangeStartAndRanking)
{
    EXPECT_EQ(contentRangeStart("bytes 100-199/200"), 100);
    EXPECT_EQ(contentRangeStart("bytes  0-9/*"), 0);
    // -1 stands for no start, because 0 is a valid one, as the line above shows.
    EXPECT_EQ(contentRangeStart("bytes */200"), -1);
    EXPECT_EQ(contentRangeStart(""), -1);

    const QStringList links = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Scores match links by position and the higher goes first; b has no score and is left out.
    EXPECT_EQ(rankUpdateLinks(links, {2.0, std::nullopt, 5.0}), QStringList({QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(rankUpdateLinks(links, {3.0, 3.0, 1.0}), links); // equal scores keep the list's order
    // With no score at all the first link stays, so the ranking is not empty.
    EXPECT_EQ(rankUpdateLinks(links, {std::nullopt, std::nullopt, std::nullopt}), QStringList({QStringLiteral("a")}));

    EXPECT_EQ(UpdateInstallException(QStringLiteral("无法启动安装")).textForm(), QStringLiteral("UpdateInstallException: 无法启动安装"));
}

} // namespace
} // namespace orvane
