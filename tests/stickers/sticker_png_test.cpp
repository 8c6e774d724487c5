// The bounded reader that turns a picked picture into a sticker.
#include "media/pictures/bounded_picture.h"
#include "stickers/sticker_png.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A small real JPEG whose frame header claims another size: the decoder fills what the data
// lacks, so it would hand back a picture of the claimed size (scaled) if asked.
QByteArray jpegClaiming(QSize claimed)
{
    QByteArray jpeg = encoded(filled(QSize(16, 16), Qt::gray), "JPEG");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(frame, 0);
    // FF C0, length (2), precision (1), height (2), width (2).
    jpeg[frame + 5] = char(claimed.height() >> 8);
    jpeg[frame + 6] = char(claimed.height() & 0xFF);
    jpeg[frame + 7] = char(claimed.width() >> 8);
    jpeg[frame + 8] = char(claimed.width() & 0xFF);
    return jpeg;
}

TEST(StickerPng, PicturesAreScaledIntoTheStickerSquareNeverUpAndKeepTheirAlpha)
{
    struct Case
    {
        QSize source;
        const char *format;
        QSize sticker;
    };
    const Case cases[] = {
        {{1600, 800}, "PNG", {512, 256}},
        {{300, 2000}, "PNG", {76, 512}},
        {{512, 512}, "JPEG", {512, 512}},
        {{40, 30}, "PNG", {40, 30}},
        {{2048, 1536}, "JPEG", {512, 384}},
    };
    for (const Case &c : cases) {
        const StickerPngOutcome outcome = stickerPngFromBytes(encoded(filled(c.source, QColor(200, 40, 40, 120)), c.format));
        ASSERT_TRUE(std::holds_alternative<StickerPng>(outcome)) << c.format << " " << c.source.width();
        const StickerPng &png = std::get<StickerPng>(outcome);
        QImage back;
        ASSERT_TRUE(back.loadFromData(png.png, "PNG"));
        EXPECT_EQ(back.size(), c.sticker) << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(QSize(png.width, png.height), c.sticker);
        if (QByteArray(c.format) == "PNG")
            EXPECT_NEAR(qAlpha(back.pixel(back.width() / 2, back.height() / 2)), 120, 2);
    }
}

// Refused before any decoder runs: a file larger than the image limit, and a header that
// claims more pixels than the cap, even where the decoder would have made something of it.
TEST(StickerPng, TheReaderRefusesWhatItMustNotDecode)
{
    ASSERT_TRUE(std::holds_alternative<StickerPng>(stickerPngFromBytes(jpegClaiming(QSize(4000, 4000)))))
        << "a claim within the cap is decoded";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {"claims 9000 x 9000", jpegClaiming(QSize(9000, 9000)), QStringLiteral("无法处理图片")},
        {"claims 65000 x 1100", jpegClaiming(QSize(65000, 1100)), QStringLiteral("无法处理图片")},
        {"no picture", QByteArray("GIF89a but not really"), QStringLiteral("无法处理图片")},
        {"empty", QByteArray(), QStringLiteral("无法处理图片")},
        {"over the image limit", QByteArray(30 * 1024 * 1024 + 1, '\0'),
         QStringLiteral("图片过大（实际 30.0 MB，上限 30.0 MB）。")},
    };
    for (const Case &c : cases) {
        const StickerPngOutcome outcome = stickerPngFromBytes(c.bytes);
        ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << c.what;
        EXPECT_EQ(std::get<QString>(outcome), c.shown) << c.what;
    }
}

TEST(StickerPng, OnlyRegularFilesAreRead)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(filled(QSize(20, 20), Qt::green).save(picture, "PNG"));
    EXPECT_TRUE(std::holds_alternative<StickerPng>(stickerPngFromFile(picture)));
    for (const QString &path : {folder.path(), folder.filePath(QStringLiteral("gone.png")), QString(),
                                QStringLiteral("/dev/zero")}) {
        const StickerPngOutcome outcome = stickerPngFromFile(path);
        ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << path.toStdString();
        EXPECT_EQ(std::get<QString>(outcome), QStringLiteral("无法处理图片")) << path.toStdString();
    }
}

// The reader the sticker pages display through is the same bounded one.
TEST(StickerPng, DisplayPicturesAreDecodedSmallWithinTheSameBounds)
{
    const auto shown = [](const QByteArray &bytes) {
        return media::decodeBoundedPicture(bytes, QSize(256, 256), media::ScaledFit::Inside,
                                           media::kCompressedImageMaxBytes);
    };
    EXPECT_EQ(shown(encoded(filled(QSize(1000, 500), Qt::blue), "PNG")).size(), QSize(256, 128));
    EXPECT_TRUE(shown(jpegClaiming(QSize(9000, 9000))).isNull());
}

} // namespace
} // namespace orvane::test
