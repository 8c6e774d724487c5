/*
 * Exercises rebuilding a chat media record from raw bytes, along with the digest, JSON and worker
 * helpers around it. Small builders make image bytes with little more than a header, and
 * retryRecord supplies a filled-in record, so the tests can tell which values are measured, kept
 * or dropped. The off-main calls are driven to completion by runTask and must match their direct
 * counterparts, while WorkerWatch shows whether a worker took part.
 */
#include "core/records/chat_media.h"
#include "core/base/md5.h"
#include "media/media_workers.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

// A PNG header of the given size, padded with zeros to `total` bytes.
QByteArray retryPng(int width, int height, qsizetype total = 0)
{
    QByteArray b = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
    // PNG stores both sizes as 32-bit big-endian numbers right after the IHDR tag, so the shortest
    // result is 16 + 8 = 24 bytes. A smaller total is ignored.
    for (int v : {width, height})
        for (int shift : {24, 16, 8, 0})
            b.append(char((v >> shift) & 0xFF));
    if (total > b.size())
        b.append(total - b.size(), '\0');
    return b;
}

// A JPEG whose frame header lies after `gap` bytes of an application segment chain.
QByteArray retryJpegLate(int width, int height, qsizetype gap)
{
    QByteArray b = QByteArray::fromHex("FFD8");
    while (gap > 0) {
        // A segment length is a 16-bit field that also counts its own two bytes, so 65000 + 2
        // still fits below 65535. A gap of 2097152 becomes 32 full segments and one of 17152
        // bytes.
        const int len = int(qMin<qsizetype>(gap, 65000));
        b += QByteArray::fromHex("FFE1");
        b.append(char((len + 2) >> 8));
        b.append(char((len + 2) & 0xFF));
        b.append(len, 'x');
        gap -= len;
    }
    // The frame header puts height before width, the reverse of the PNG builder; swapping these
    // appends would swap the measured sizes.
    b += QByteArray::fromHex("FFC0001108");
    b.append(char(height >> 8));
    b.append(char(height & 0xFF));
    b.append(char(width >> 8));
    b.append(char(width & 0xFF));
    b += QByteArray::fromHex("03012200021101031101FFD9");
    return b;
}

// The 5 by 6 size matches none of the images built here, so a result shows whether it came from
// the bytes or the record. Size and digest are left unset for the rebuild to fill in.
ChatMedia retryRecord()
{
    ChatMedia m;
    m.url = "https://files.example/a";
    m.name = "a.png";
    m.ext = "png";
    m.width = 5;
    m.height = 6;
    m.thumbUrl = "https://files.example/a.thumb";
    m.dur = 9;
    m.localPath = "/tmp/a.png";
    return m;
}

TEST(RebuildMediaForRetry, RefusesUnusableInputs)
{
    const QByteArray png = retryPng(40, 30);
    ChatMedia noSize = retryRecord();
    noSize.width.reset();
    noSize.height.reset();
    // With unreadable bytes and no stored size there is nothing left to take the dimensions from.
    EXPECT_FALSE(rebuildMediaForRetry(QByteArray("not an image"), noSize, {"image"}));
    ChatMedia http = retryRecord();
    http.url = "http://files.example/a";
    EXPECT_FALSE(rebuildMediaForRetry(png, http, {"image"}));
    EXPECT_FALSE(rebuildMediaForRetry(QByteArray(), retryRecord(), {"file"}));
    // The last option is a digest, and "ABC" is not 32 lowercase hex digits.
    EXPECT_FALSE(rebuildMediaForRetry(png, retryRecord(), {"file", {}, {}, {}, QStringLiteral("ABC")}));
    EXPECT_FALSE(rebuildMediaForRetry(png, retryRecord(), {"sticker"}));
    // An explicit zero is refused and does not fall back to the stored duration of 9, which is
    // used when the option is left out.
    EXPECT_FALSE(rebuildMediaForRetry(png, retryRecord(), {"audio", {}, {}, 0}));
    EXPECT_FALSE(rebuildMediaForRetry(png, retryRecord(), {"video", {}, 0}));
}

TEST(RebuildMediaForRetry, KeepsWhatTheKindCarries)
{
    const QByteArray png = retryPng(40, 30);
    const auto image = rebuildMediaForRetry(png, retryRecord(), {"image"});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 40); // measured size wins over the stored one
    EXPECT_EQ(image->height, 30);
    EXPECT_EQ(image->size, png.size());
    EXPECT_EQ(image->md5, md5Hex(png));
    EXPECT_EQ(image->thumbUrl, retryRecord().thumbUrl);
    EXPECT_FALSE(image->dur);
    EXPECT_EQ(image->localPath, retryRecord().localPath);

    // The same bytes sent as a plain file lose dimensions, thumbnail and duration, even though
    // they parse as an image.
    const auto file = rebuildMediaForRetry(png, retryRecord(), {"file"});
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->width);
    EXPECT_FALSE(file->height);
    EXPECT_FALSE(file->thumbUrl);
    EXPECT_FALSE(file->dur);

    // No duration is passed, so the stored 9 is kept.
    const auto audio = rebuildMediaForRetry(png, retryRecord(), {"audio"});
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->dur, 9);
    EXPECT_FALSE(audio->width);
}

TEST(MediaFiles, ReadHelpersAndDigestTest)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty");
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(md5HexOfFileChunked(empty), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5HexOfFileChunked(empty), md5HexOfFile(empty));
    // The two readers treat a missing file differently: reading yields empty bytes, so a caller
    // cannot tell it from an empty file, while hashing throws.
    EXPECT_TRUE(readFileBytesSync(dir.filePath("missing")).isEmpty());
    EXPECT_THROW(md5HexOfFile(dir.filePath("missing")), std::exception);

    EXPECT_TRUE(isValidMd5("d41d8cd98f00b204e9800998ecf8427e"));
    // Only 32 lowercase hex digits pass; an uppercase letter, 31 digits and 33 digits each fail.
    EXPECT_FALSE(isValidMd5("D41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_FALSE(isValidMd5("d41d8cd98f00b204e9800998ecf8427"));
    EXPECT_FALSE(isValidMd5("d41d8cd98f00b204e9800998ecf8427e0"));
}

TEST(MediaRecords, FromJsonAndKeyOrder)
{
    EXPECT_FALSE(ChatMedia::fromJson(Json::parse(R"({"url":""})")));
    // The top level must be an object; an array holding a usable one is refused.
    EXPECT_FALSE(ChatMedia::fromJson(Json::parse(R"([{"url":"https://x"}])")));
    ChatMedia m = retryRecord();
    // Joins the keys in iteration order, so the checks below fail on a reordered key as well as on
    // a missing or extra one. The local path is set in the record but appears for no kind.
    const auto keys = [&](const char *kind) {
        QStringList out;
        const Json json = m.toJson(kind);
        for (auto it = json.begin(); it != json.end(); ++it)
            out << QString::fromStdString(it.key());
        return out.join(',');
    };
    EXPECT_EQ(keys("file"), "url,name,size,ext,md5");
    EXPECT_EQ(keys("image"), "url,name,size,ext,md5,width,height,thumb_url");
    EXPECT_EQ(keys("video"), "url,name,size,ext,md5,dur,width,height,thumb_url");
    EXPECT_EQ(keys("audio"), "url,name,size,ext,md5,dur");
}

// Where the work ran: in place up to the threshold, in a worker one byte above it.
TEST(MediaWorkers, ThresholdsDecideWhereWorkRuns)
{
    {
        // Each block has its own watch, so labels from one case do not leak into the next.
        WorkerWatch watch;
        const QByteArray exact(1048576, 'a');
        EXPECT_EQ(orvane::test::runTask(md5HexOffMain(exact)), md5Hex(exact));
        EXPECT_TRUE(watch.labels().isEmpty());
        const QByteArray over(1048577, 'a');
        EXPECT_EQ(orvane::test::runTask(md5HexOffMain(over)), md5Hex(over));
        EXPECT_EQ(watch.labels(), QStringList{"md5Hex"});
    }
    {
        // A large image whose frame header lies past the first 256 KiB: same result both ways.
        const QByteArray late = retryJpegLate(321, 123, 2 * 1048576);
        WorkerWatch watch;
        const auto rebuilt = orvane::test::runTask(rebuildMediaForRetryOffMain(late, retryRecord(), {"image"}));
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(rebuilt->width, 321);
        EXPECT_EQ(rebuilt->height, 123);
        EXPECT_EQ(rebuilt, rebuildMediaForRetry(late, retryRecord(), {"image"}));
        // Hashing is the only labelled work, although the size had to be found behind 2 MiB of
        // segments.
        EXPECT_EQ(watch.labels(), QStringList{"md5Hex"});
    }
    {
        WorkerWatch watch;
        // Padding brings the PNG to exactly 1048576 bytes, the largest input still handled in
        // place.
        const QByteArray small = retryPng(7, 8, 1048576);
        const auto rebuilt = orvane::test::runTask(rebuildMediaForRetryOffMain(small, retryRecord(), {"image"}));
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(rebuilt->width, 7);
        EXPECT_TRUE(watch.labels().isEmpty());
    }
}

} // namespace
} // namespace orvane::media
