#include "core/base/image_dimensions.h"

#include "run_task.h"

#include <QRandomGenerator>
#include <initializer_list>

#include <gtest/gtest.h>

namespace orvane {
namespace {

QByteArray imgBytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

void imgAppendSegment(QByteArray &out, int marker, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    out.append(imgBytes({0xFF, marker, length >> 8, length & 0xFF}));
    out.append(payload);
}

QByteArray imgFrameHeader(int width, int height)
{
    // precision, height, width, one component
    return imgBytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 1, 1, 0x11, 0});
}

// A JPEG whose frame header comes after several other markers, fill bytes included.
QByteArray imgBusyJpeg(int width, int height)
{
    QByteArray out = imgBytes({0xFF, 0xD8});
    imgAppendSegment(out, 0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)); // APP0
    imgAppendSegment(out, 0xE1, QByteArray(40, 'x'));                        // APP1
    imgAppendSegment(out, 0xDB, QByteArray(65, '\1'));                       // DQT
    out.append(imgBytes({0xFF, 0xD0}));                                   // stand-alone RST0
    imgAppendSegment(out, 0xC4, QByteArray(30, '\2'));                       // DHT: not a frame
    imgAppendSegment(out, 0xC2, QByteArray(3, '\0'));                        // SOF2 too short to read
    out.append(imgBytes({0xFF, 0xFF, 0xFF}));                             // fill bytes
    imgAppendSegment(out, 0xC2, imgFrameHeader(width, height));                 // SOF2
    imgAppendSegment(out, 0xDA, QByteArray(10, '\0'));
    out.append(imgBytes({0x12, 0x34, 0xFF, 0xD9}));
    return out;
}

QByteArray imgPng(quint32 width, quint32 height)
{
    QByteArray out = imgBytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    for (quint32 v : {width, height})
        out.append(imgBytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)}));
    out.append(imgBytes({8, 6, 0, 0, 0}));
    return out;
}

QByteArray imgGif(int width, int height)
{
    QByteArray out("GIF89a");
    out.append(imgBytes({width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0, 0, 0}));
    return out;
}

TEST(ImageDimensions, EveryFormat)
{
    EXPECT_EQ(imageDimensions(imgBusyJpeg(640, 480)), (ImageSize{640, 480}));
    EXPECT_EQ(imageDimensions(imgPng(1920, 1080)), (ImageSize{1920, 1080}));
    EXPECT_EQ(imageDimensions(imgGif(300, 2)), (ImageSize{300, 2}));
    EXPECT_EQ(imageDimensions(imgPng(0x7FFFFFFF, 1)), (ImageSize{0x7FFFFFFF, 1}));
}

TEST(ImageDimensions, EveryTruncationIsSafe)
{
    struct Sample
    {
        QByteArray bytes;
        ImageSize size;
        qsizetype knownFrom; // the shortest prefix that holds the size
    };
    const QByteArray jpeg = imgBusyJpeg(33, 44);
    const qsizetype sofEnd = jpeg.indexOf(QByteArray("\xFF\xC2\x00\x0B", 4)) + 2 + 11;
    const Sample samples[] = {{jpeg, {33, 44}, sofEnd}, {imgPng(5, 6), {5, 6}, 24}, {imgGif(7, 8), {7, 8}, 10}};
    for (const Sample &s : samples) {
        for (qsizetype n = 0; n <= s.bytes.size(); ++n) {
            // A heap copy of exactly n bytes, so that a read past the end has nothing to hit.
            const QByteArray prefix(s.bytes.constData(), n);
            const auto got = imageDimensions(prefix);
            if (n >= s.knownFrom)
                EXPECT_EQ(got, s.size) << n;
            else
                EXPECT_FALSE(got.has_value()) << n;
        }
    }
}

TEST(ImageDimensions, CraftedHeadersGiveNone)
{
    QByteArray zeroLength = imgBytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00});
    QByteArray oneLength = imgBytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0});
    QByteArray pastEnd = imgBytes({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0, 0});
    QByteArray scanFirst = imgBytes({0xFF, 0xD8});
    imgAppendSegment(scanFirst, 0xDA, QByteArray(4, '\0'));
    imgAppendSegment(scanFirst, 0xC0, imgFrameHeader(10, 10));
    QByteArray endFirst = imgBytes({0xFF, 0xD8, 0xFF, 0xD9});
    imgAppendSegment(endFirst, 0xC0, imgFrameHeader(10, 10));
    QByteArray zeroWidth = imgBytes({0xFF, 0xD8});
    imgAppendSegment(zeroWidth, 0xC0, imgFrameHeader(0, 10));
    QByteArray notAMarker = imgBytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x00, 0xC0});
    QByteArray onlyFill = imgBytes({0xFF, 0xD8}) + QByteArray(100, char(0xFF));

    const QByteArray crafted[] = {
        QByteArray(),   imgBytes({0xFF, 0xD8}), imgBytes({0xFF, 0xD8, 0xFF}), zeroLength, oneLength,
        pastEnd,        scanFirst,             endFirst,                    zeroWidth,  notAMarker,
        onlyFill,       imgPng(0, 5),             imgPng(5, 0),                   imgPng(0x80000000u, 5),
        imgPng(5, 0xFFFFFFFFu), imgPng(5, 6).left(23), imgGif(0, 5),                  imgGif(5, 0),  imgGif(5, 6).left(9),
        QByteArray("BM\x36\x00\x00\x00", 6),   QByteArray(64, '\0'),
    };
    for (const QByteArray &bytes : crafted)
        EXPECT_FALSE(imageDimensions(bytes).has_value()) << bytes.toHex().left(40).toStdString();
}

TEST(ImageDimensions, RandomJpegLikeBytesNeverCrash)
{
    QRandomGenerator random(20240307);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random.bounded(2, 64)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        // Steer most rounds into the marker walk.
        if (round % 4 != 0)
            bytes.replace(0, 3, QByteArray("\xFF\xD8\xFF", 3));
        if (auto size = imageDimensions(bytes)) {
            EXPECT_GE(size->width, 1);
            EXPECT_GE(size->height, 1);
        }
    }
}

// A JPEG of exactly `total` bytes whose frame header starts at `frameAt`.
QByteArray imgJpegWithFrameAt(qsizetype total, qsizetype frameAt, int width, int height)
{
    QByteArray out = imgBytes({0xFF, 0xD8});
    qsizetype gap = frameAt - out.size();
    while (gap >= 4) {
        // A segment spans 4 + payload bytes, at most 65,537; never leave a gap too small for one.
        qsizetype take = std::min<qsizetype>(gap, 65537);
        if (gap - take > 0 && gap - take < 4)
            take -= 4;
        imgAppendSegment(out, 0xE1, QByteArray(take - 4, 'p'));
        gap -= take;
    }
    out.append(QByteArray(gap, char(0xFF))); // fill bytes before the frame marker
    imgAppendSegment(out, 0xC0, imgFrameHeader(width, height));
    out.append(QByteArray(total - out.size(), '\0'));
    return out;
}

TEST(ImageDimensionsOffMain, MeasuresEverySizeClass)
{
    constexpr qsizetype kKiB = 1024;
    EXPECT_FALSE(test::runTask(imageDimensionsOffMain(QByteArray())).has_value());
    EXPECT_EQ(test::runTask(imageDimensionsOffMain(imgGif(3, 4))), (ImageSize{3, 4}));

    struct OffMainCase
    {
        qsizetype total;
        qsizetype frameAt;
        bool inWorker; // measured in place, the task is done as soon as it starts (a fast worker
                       // may also be done by then, so only the in-place cases are checked)
    };
    const OffMainCase cases[] = {
        {256 * kKiB, 256 * kKiB - 20, false}, // exactly 256 KiB: the whole input in place
        {2048 * kKiB, 100, false},            // header inside the prefix
        {1024 * kKiB, 600 * kKiB, false},     // exactly 1 MiB: the whole input in place
        {1024 * kKiB + 1, 600 * kKiB, true},  // one byte more: the worker
        {2048 * kKiB, 1500 * kKiB, true},     // beyond the prefix of a large input: the worker
    };
    for (const OffMainCase &c : cases) {
        const QByteArray bytes = imgJpegWithFrameAt(c.total, c.frameAt, 800, 600);
        ASSERT_EQ(bytes.size(), c.total);
        ASSERT_EQ(imageDimensions(bytes), (ImageSize{800, 600})) << c.frameAt;
        test::Started<std::optional<ImageSize>> started(imageDimensionsOffMain(bytes));
        if (!c.inWorker) {
            EXPECT_TRUE(started.done()) << c.total << "/" << c.frameAt;
        }
        ASSERT_TRUE(started.waitDone());
        EXPECT_EQ(started.value(), std::optional<std::optional<ImageSize>>(ImageSize{800, 600}));
    }
    EXPECT_FALSE(test::runTask(imageDimensionsOffMain(QByteArray(2048 * kKiB, 'z'))).has_value());
}

} // namespace
} // namespace orvane
