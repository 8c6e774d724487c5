/*
 * Checks the chat picture path: deciding whether a picture may go out as it is, asking the host to
 * compress it, and falling back to local PNG rounds. Unlike a real encoder, the two fakes here
 * either never fit the limit or report failure, which makes the end of each path predictable. The
 * last tests go below that path to the codec, covering bitmap headers, the decode fallback and
 * large JPEGs.
 */
#include "media/pictures/image_compress.h"
#include "media_fakes.h"
#include "media/media_workers.h"
#include "run_task.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

// Paints a smooth gradient, which compresses well, so the files stay small for their pixel size
// and the pixel limit, not the byte limit, is what triggers compression.
QByteArray compressPhoto(int width, int height, const char *format = "JPEG", int quality = 85)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(240, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return out;
}

// Hands back the same oversized output every round, so the picture never fits.
class OversizeEncoder final : public PngEncoder
{
public:
    QCoro::Task<EncodedImage> encode(QByteArray bytes, int width, int height) override
    {
        Q_UNUSED(bytes);
        targets.append({width, height});
        // One byte above the 5 MiB cap of 5,242,880, and marked as encoded, so the caller must
        // treat it as a real result that is still too big.
        co_return EncodedImage{QByteArray(5242881, 'p'), true};
    }
    QList<ImageSize> targets;
};

// Every encoder failed and the input fitted, so the input came back.
class FailingEncoder final : public PngEncoder
{
public:
    // The false flag tells the caller that the bytes are still the input, so it must not relabel
    // them as PNG.
    QCoro::Task<EncodedImage> encode(QByteArray bytes, int, int) override { co_return EncodedImage{bytes, false}; }
};

TEST(CompressPlan, Boundaries)
{
    // 4000 × 3000 scales by 0.64 to 2560 × 1920, and a zero side gives 1 × 1. At 2561 × 1 the
    // short side becomes 0.9996 and rounds to 1, so no side vanishes.
    EXPECT_EQ(fitLongEdge(4000, 3000), (ImageSize{2560, 1920}));
    EXPECT_EQ(fitLongEdge(0, 500), (ImageSize{1, 1}));
    EXPECT_EQ(fitLongEdge(2560, 100), (ImageSize{2560, 100}));
    EXPECT_EQ(fitLongEdge(2561, 1), (ImageSize{2560, 1}));
    // The original is kept only if both limits hold: at most 5,242,880 bytes and a long edge of at
    // most 2560. A byte size of 0 does not count as small enough.
    EXPECT_TRUE(compressPlan(2000, 1000, 5242880).keepOriginal);
    EXPECT_FALSE(compressPlan(2000, 1000, 5242881).keepOriginal);
    EXPECT_FALSE(compressPlan(2561, 1000, 100).keepOriginal);
    EXPECT_FALSE(compressPlan(2000, 1000, 0).keepOriginal);
}

TEST(CompressChatImage, WithoutNativeSideBecomesPngAtTheCap)
{
    const QByteArray photo = compressPhoto(4000, 3000);
    // No handler is registered, so the host call is recorded in calls but yields nothing, and the
    // local encoder has to do the work.
    fakes::ScriptedHostChannel host;
    const CompressedImage out =
        orvane::test::runTask(compressChatImage(photo, "C:\\Users\\me\\IMG_1.jpg", false, host, defaultPngEncoder()),
                      std::chrono::seconds(60));
    EXPECT_EQ(host.calls, QStringList{"compressChatImage"});
    EXPECT_EQ(out.width, 2560);
    EXPECT_EQ(out.height, 1920);
    EXPECT_EQ(out.ext, "png");
    EXPECT_EQ(out.name, "IMG_1.png");
    EXPECT_TRUE(out.bytes.startsWith("\x89PNG"));
    EXPECT_LE(out.bytes.size(), 5242880);
    const QImage decoded = QImage::fromData(out.bytes);
    EXPECT_EQ(decoded.size(), QSize(2560, 1920));
}

TEST(CompressChatImage, NeverFittingFailsAfterTwelveRounds)
{
    fakes::ScriptedHostChannel host;
    OversizeEncoder encoder;
    const QByteArray photo = compressPhoto(3000, 2000);
    // Caught by hand rather than with EXPECT_THROW because the text matters too. One byte over the
    // cap still rounds to 5.0 MB, so both numbers in the message read the same.
    try {
        orvane::test::runTask(compressChatImage(photo, "a.jpg", false, host, encoder));
        FAIL() << "should not fit";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("图片过大（实际 5.0 MB，上限 5.0 MB）。"));
    }
    ASSERT_EQ(encoder.targets.size(), 12);
    // 2000 × 2560 / 3000 = 1706.7, rounded to 1707; the next round gives 1707 × 0.85 = 1450.95, so
    // 1451.
    EXPECT_EQ(encoder.targets.first(), (ImageSize{2560, 1707}));
    EXPECT_EQ(encoder.targets[1], (ImageSize{2176, 1451})); // 2560 × 0.85
    EXPECT_EQ(encoder.targets.last().width, 428);           // eleven steps of 0.85, still above 320
}

TEST(CompressChatImage, KeepsSmallImagesAndOriginals)
{
    fakes::ScriptedHostChannel host;
    OversizeEncoder encoder;
    const QByteArray small = compressPhoto(800, 600);
    // The extension is reported in lower case while the file name keeps its own spelling.
    const CompressedImage kept = orvane::test::runTask(compressChatImage(small, "dir/pic.JPG", false, host, encoder));
    EXPECT_EQ(kept.bytes, small);
    EXPECT_EQ(kept.ext, "jpg");
    EXPECT_EQ(kept.name, "pic.JPG");
    EXPECT_TRUE(encoder.targets.isEmpty());

    // The user asked for the original: no host call, no encoding, whatever its size.
    const QByteArray big = compressPhoto(3000, 2000);
    // Drops whatever the first run recorded, so the check below speaks only for the request that
    // keeps the original.
    host.calls.clear();
    const CompressedImage original = orvane::test::runTask(compressChatImage(big, "big.jpeg", true, host, encoder));
    EXPECT_EQ(original.bytes, big);
    EXPECT_EQ(original.width, 3000);
    EXPECT_TRUE(host.calls.isEmpty());
}

// When no encoder managed, what goes out is the input: its own size and extension, not a
// ".png" label on JPEG bytes.
TEST(CompressChatImage, FailedReencodeIsReportedHonestly)
{
    fakes::ScriptedHostChannel host;
    FailingEncoder encoder;
    const QByteArray photo = compressPhoto(3000, 2000);
    const CompressedImage out = orvane::test::runTask(compressChatImage(photo, "x.jpeg", false, host, encoder));
    EXPECT_EQ(out.bytes, photo);
    EXPECT_EQ(out.ext, "jpeg");
    EXPECT_EQ(out.name, "x.jpeg");
    EXPECT_EQ(out.width, 3000);
    EXPECT_EQ(out.height, 2000);
}

TEST(CompressChatImage, NativeReplies)
{
    const QByteArray photo = compressPhoto(3000, 2000);
    const QByteArray tiny = compressPhoto(30, 20);
    struct Row
    {
        QVariant reply;
        std::optional<ImageSize> size; // none: the fallback ran
        QString name;
    };
    // The reply's own size is used when present, with 30.7 cut to 30. Without one the bytes are
    // measured, and bytes that are no picture give 1 × 1 instead of an error. The extension
    // defaults to jpg.
    QVariantMap withSize{{"bytes", tiny}, {"width", 30.7}, {"height", 20}, {"ext", "webp"}};
    QVariantMap measured{{"bytes", tiny}};
    QVariantMap notImage{{"bytes", QByteArray("zz")}};
    const Row rows[] = {
        {withSize, ImageSize{30, 20}, "a.webp"},
        {measured, ImageSize{30, 20}, "a.jpg"},
        {notImage, ImageSize{1, 1}, "a.jpg"},
        {QVariantMap{{"bytes", QByteArray()}}, std::nullopt, {}},
        {QVariant(), std::nullopt, {}},
    };
    for (const Row &row : rows) {
        fakes::ScriptedHostChannel host;
        host.on("compressChatImage", [&](const QVariantMap &args) {
            EXPECT_EQ(args.value("max_bytes").toLongLong(), 5242880);
            EXPECT_EQ(args.value("long_edge").toInt(), 2560);
            return row.reply;
        });
        // This encoder returns its input, so seeing the photo come back unchanged proves that the
        // local path ran.
        FailingEncoder encoder;
        const CompressedImage out = orvane::test::runTask(compressChatImage(photo, "a.png", false, host, encoder));
        if (row.size) {
            EXPECT_EQ((ImageSize{out.width, out.height}), *row.size);
            EXPECT_EQ(out.name, row.name);
        } else {
            EXPECT_EQ(out.bytes, photo); // the local fallback
        }
    }
    fakes::ScriptedHostChannel huge;
    // A native result above the cap is an error and does not lead to the fallback, which with this
    // encoder would have returned the photo without throwing.
    huge.on("compressChatImage", [](const QVariantMap &) { return QVariantMap{{"bytes", QByteArray(6500000, 'j')}}; });
    FailingEncoder encoder;
    EXPECT_THROW(orvane::test::runTask(compressChatImage(photo, "a.png", false, huge, encoder)), StateError);
}

TEST(ImageCodec, BitmapHeaderAndDecodeFallback)
{
    const QByteArray bmp = compressPhoto(33, 17, "BMP");
    EXPECT_EQ(bmpPixelSize(bmp), (ImageSize{33, 17}));
    EXPECT_EQ(orvane::test::runTask(decodeImageSize(bmp)), (ImageSize{33, 17}));
    // A bitmap keeps its width and height in bytes 18 to 25, counted from 0, so 26 bytes are
    // needed and 25 must give no size.
    EXPECT_FALSE(bmpPixelSize(bmp.left(25)));
    EXPECT_THROW(orvane::test::runTask(decodeImageSize(QByteArray(5000, 'q'))), StateError);
    // Each side is limited on its own here: 33 shrinks to 11, while 17 stays because the limit of
    // 100 is larger.
    const QByteArray png = orvane::test::runTask(encodePngOffMain(bmp, 11, 100)).bytes;
    EXPECT_EQ(QImage::fromData(png).size(), QSize(11, 17)); // never scaled up
}

// A 6,000 pixel square JPEG would take 144 MB decoded whole, above the toolkit's allocation
// limit; asked for 2,560 pixels, both encoders decode it scaled and succeed.
TEST(ImageCodec, LargeJpegDecodesScaledWithinTheLimit)
{
    QByteArray jpeg;
    {
        // The inner block frees this image, 6000 × 6000 × 3 = 108 MB, before the encoders start
        // decoding.
        QImage image(6000, 6000, QImage::Format_RGB888);
        image.fill(QColor(200, 120, 40));
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG", 80));
    }
    EXPECT_EQ(QImage::fromData(encodePngEntry(jpeg, 2560, 2560)).size(), QSize(2560, 2560));
    EXPECT_EQ(QImage::fromData(encodeChatPngScaled(jpeg, 2560, 2560)).size(), QSize(2560, 2560));
}

} // namespace
} // namespace orvane::media
