/*
 * Holds picture decoding and file reading to their memory bounds. JPEG headers are first read for
 * their decoding cost and judged against the limits; then crafted files go through the decoding
 * routes listed in decodeEntries. The refused ones run while the peak resident memory is measured,
 * since a refusal that came after a full decode would look the same from outside. The last tests
 * do the same for whole files over their kind's size limit. The peak must be reset before a
 * measurement, and the measuring tests skip where the kernel does not allow that.
 */
#include "crafted_jpeg.h"
#include "media/files/picked_file_reading.h"
#include "media/media_limits.h"
#include "media/pictures/image_compress.h"
#include "media/pictures/jpeg_decode_cost.h"
#include "media/pictures/scaled_image_decode.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/pictures_folder.h"
#include "media_fakes.h"
#include "peak_memory.h"
#include "run_task.h"

#include "core/transport/errors.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {


// 64 MiB written in KiB, the unit the growth is measured in: 65536. For scale, the 20000²
// progressive case below has 800,000,000 bytes of coefficients.
constexpr qint64 kMostGrowthKiB = 64 * 1024;

QByteArray encodedPicture()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives an empty path when the file can't be opened or is written short, so callers must check
// before using it. The file closes on return, which puts the bytes on disk before a decoder opens
// the path.
QString writeInto(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

TEST(JpegDecodeCost, ReadsFrameScansAndCoefficients)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        int kind;
        int components;
        // How many components the first scan carries. Fewer than the frame has means the others
        // arrive in later scans, as in the three-scan case with 1 of 3.
        int firstScan;
        // True needs a frame that is not progressive and a first scan with every component. The
        // three-scan case is baseline and fails the second condition; the 6000x4000 case has all 3
        // components in its first scan and fails the first.
        bool onePass;
        // An 8×8 block holds 64 coefficients of 2 bytes, 128 bytes in all. At 6000x4000, Y takes
        // 750 × 500 × 128 = 48,000,000 and the two halved colour planes 24,000,000 together, so
        // 72,000,000.
        qint64 coefficients;
    } cases[] = {
        {"baseline grey", smallJpeg(true, false), 0xC0, 1, 1, true, 2 * 2 * 128},
        {"progressive grey 20000²", withJpegSize(smallJpeg(true, true), 20000, 20000), 0xC2, 1, 1, false,
         qint64(2500) * 2500 * 128},
        {"three scans 10000² 4:4:4",
         withSeparateScans(withJpegSampling(withJpegSize(smallJpeg(false, false), 10000, 10000), {0x11, 0x11, 0x11})),
         0xC0, 3, 1, false, qint64(1250) * 1250 * 128 * 3},
        {"progressive 6000x4000 4:2:0",
         withJpegSampling(withJpegSize(smallJpeg(false, true), 6000, 4000), {0x22, 0x11, 0x11}), 0xC2, 3, 3, false,
         // Y 750×500 blocks; Cb and Cr 375×250 each
         qint64(750) * 500 * 128 + 2 * qint64(375) * 250 * 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<media::JpegFrame> frame = media::readJpegFrame(c.bytes);
        // The checks below dereference the frame, so a missing one has to end the test here.
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->kind, c.kind);
        EXPECT_EQ(int(frame->components.size()), c.components);
        EXPECT_EQ(frame->firstScanComponents, c.firstScan);
        EXPECT_EQ(media::jpegDecodesInOnePass(*frame), c.onePass);
        EXPECT_EQ(media::jpegCoefficientBytes(*frame), c.coefficients);
    }
    // Cut before its first scan: the frame is known, the scans are not.
    const QByteArray progressive = smallJpeg(false, false);
    // The cut falls at the 0xDA marker that starts the first scan. With no scan seen, the count is
    // 0 and one-pass decoding is not assumed.
    const std::optional<media::JpegFrame> cut = media::readJpegFrame(progressive.left(jpegSegmentAt(progressive, {0xDA})));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->firstScanComponents, 0);
    EXPECT_FALSE(media::jpegDecodesInOnePass(*cut));
    EXPECT_FALSE(media::readJpegFrame(QByteArray("\x89PNG\r\n\x1a\n")).has_value());
    // The length is passed because the literal holds a zero byte, where the plain constructor
    // would stop. What remains is a frame header that ends right after its length field, and that
    // gives no frame.
    EXPECT_FALSE(media::readJpegFrame(QByteArray("\xFF\xD8\xFF\xC0\x00\x05", 6)).has_value());
}

TEST(ImageDecodeAllowed, HeaderRules)
{
    // A PNG signature alone: no JPEG cost applies, so the declared size decides. 10000 × 10000 is
    // 100,000,000 pixels and passes; one more row makes 100,010,000 and is refused.
    const QByteArray png("\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(media::imageDecodeAllowed(QSize(10000, 10000), png));
    EXPECT_FALSE(media::imageDecodeAllowed(QSize(10000, 10001), png));
    EXPECT_TRUE(media::imageDecodeAllowed(QSize(), png)) << "no declared size: the handler's own limit";
    // The size passed in is a harmless 16 × 16, so the refusal must come from the JPEG's own
    // headers and not from what the caller claims.
    for (const CraftedPicture &refused : refusedJpegs())
        EXPECT_FALSE(media::imageDecodeAllowed(QSize(16, 16), refused.bytes)) << refused.name;
    for (const CraftedPicture &fine : fineJpegs())
        EXPECT_TRUE(media::imageDecodeAllowed(QSize(), fine.bytes)) << fine.name;
    // 10001×10000 in one scan: past the pixel limit even though it would decode in rows.
    EXPECT_FALSE(media::imageDecodeAllowed(QSize(), withJpegSize(smallJpeg(false, false), 10001, 10000)));
    // A JPEG whose frame header is not among its first bytes cannot be judged.
    EXPECT_FALSE(media::imageDecodeAllowed(QSize(16, 16), QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8)));
}

// Every way a picture from the Pictures folder, a pick or a peer is decoded in this library.
struct DecodeEntry
{
    const char *name;
    // Decodes the file; true when a picture came out.
    std::function<bool(const QString &path, const QByteArray &bytes)> decode;
};

// Each entry turns its route's own kind of result, be it an optional, an image, a reply map or an
// exception, into one bool, so the refusal test and the success test can share the list. A route
// added here is covered by both. An entry uses either the path or the bytes and ignores the other.
QList<DecodeEntry> decodeEntries()
{
    return {
        {"pictureThumbnail", [](const QString &path, const QByteArray &) {
             return media::pictureThumbnail(path, 256).has_value();
         }},
        {"decodeImageFileScaled at the QR box", [](const QString &path, const QByteArray &) {
             const QImage image = media::decodeImageFileScaled(path, QSize(4096, 4096), media::ScaledFit::Inside);
             // The null check is needed: a null image is 0 × 0 and would pass the box test.
             return !image.isNull() && image.width() <= 4096 && image.height() <= 4096;
         }},
        {"encodeAvatarFromId", [](const QString &path, const QByteArray &) {
             // The channel serves the folder the file lies in, so that folder must hold this one
             // picture; a page of any other length counts as not decoded.
             media::DesktopPhotoChannel channel({}, QFileInfo(path).absolutePath());
             const QVariant listed = runTask(channel.invoke("listRecentPhotos", {{"offset", 0}}));
             const QVariantList page = listed.toList();
             if (page.size() != 1)
                 return false;
             // The listed map goes back unchanged as the arguments, so the channel is asked for
             // the photo in its own terms.
             const QVariant reply = runTask(channel.invoke("encodeAvatarFromId", page.first().toMap()));
             return reply.toMap().value("file_640").toByteArray().size() > 0;
         }},
        {"compressChatImage", [](const QString &, const QByteArray &bytes) {
             media::fakes::ScriptedHostChannel host;
             try {
                 const media::CompressedImage out = runTask(
                     media::compressChatImage(bytes, "photo.jpg", false, host, media::defaultPngEncoder()),
                     std::chrono::seconds(60));
                 // The output is decoded again, so bytes that are present but unreadable don't
                 // count as a picture.
                 return !QImage::fromData(out.bytes).isNull() && out.width <= 2560 && out.height <= 2560;
             } catch (const StateError &) {
                 return false; // "无法编码图片": what an unreadable picture gives
             }
         }},
    };
}

TEST(PictureDecodeLimit, CraftedJpegsAreRefusedWithoutTheirMemory)
{
    // The peak is a high-water mark for the whole process. If it could not be reset, memory used
    // by an earlier test would hide what a decode takes here.
    if (!resetResidentPeak())
        GTEST_SKIP() << "the kernel does not let the resident peak be reset";
    for (const CraftedPicture &picture : refusedJpegs()) {
        for (const DecodeEntry &entry : decodeEntries()) {
            SCOPED_TRACE(std::string(picture.name) + " through " + entry.name);
            // A new folder for each pair, because the avatar route expects to list exactly one
            // picture.
            QTemporaryDir dir;
            const QString path = writeInto(dir, "crafted.jpg", picture.bytes);
            ASSERT_FALSE(path.isEmpty());
            // Starts as true so that a decode which never ran would fail the check below.
            bool decoded = true;
            const qint64 growth = peakResidentGrowthKiB([&] { decoded = entry.decode(path, picture.bytes); });
            EXPECT_FALSE(decoded);
            // A negative figure is no growth and would slip under the upper bound, so it is ruled
            // out first.
            EXPECT_GE(growth, 0);
            EXPECT_LT(growth, kMostGrowthKiB) << "peak resident growth in KiB";
        }
    }
}

TEST(PictureDecodeLimit, LargeButFineJpegsStillDecodeIntoTheirBoxes)
{
    // The counterpart to the refusal test: a rule that turned down every large JPEG would pass
    // that one and fail here.
    for (const CraftedPicture &picture : fineJpegs()) {
        for (const DecodeEntry &entry : decodeEntries()) {
            SCOPED_TRACE(std::string(picture.name) + " through " + entry.name);
            QTemporaryDir dir;
            const QString path = writeInto(dir, "large.jpg", picture.bytes);
            ASSERT_FALSE(path.isEmpty());
            EXPECT_TRUE(entry.decode(path, picture.bytes));
        }
    }
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// A user's file is read with its kind's ceiling: past it nothing is held, and the kind's limit
// text says why.
TEST(BoundedReads, APictureOverItsLimitInPicturesIsRefusedWithoutBeingHeld)
{
    QTemporaryDir dir;
    QByteArray picture = encodedPicture();
    const qint64 size = 40 * 1024 * 1024;
    {
        // The inner block closes the file before the channel looks at the folder. The content
        // begins as a valid PNG, so the size is what is left to refuse.
        QFile file(dir.filePath(QStringLiteral("huge.png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture);
        ASSERT_TRUE(file.resize(size)); // the picture, then a long tail
    }
    media::DesktopPhotoChannel channel({}, dir.path());
    const QVariantList page = runTask(channel.invoke("listRecentPhotos", {{"offset", 0}})).toList();
    // The oversize picture is still listed; its size is judged when its bytes are asked for.
    ASSERT_EQ(page.size(), 1);
    if (!resetResidentPeak())
        GTEST_SKIP() << "the kernel does not let the resident peak be reset";
    QString refusal;
    // The exception is caught inside the measured call, so the growth is still returned. If the
    // load succeeded, refusal would stay empty and the text check would fail.
    const qint64 growth = peakResidentGrowthKiB([&] {
        try {
            runTask(channel.invoke("loadPhotoBytes", page.first().toMap()));
        } catch (const HostChannelException &failure) {
            refusal = failure.channelMessage().value_or(QString());
        }
    });
    EXPECT_EQ(refusal, QStringLiteral("图片过大（实际 40.0 MB，上限 30.0 MB）。"));
    EXPECT_GE(growth, 0);
    // Growth may reach 30 × 1024 = 30720 KiB, the picture limit itself. Holding the 40 MiB file
    // would take 40960 and fail.
    EXPECT_LT(growth, 30 * 1024 + 1) << "peak resident growth in KiB";
}

TEST(BoundedReads, PickedFilesAreReadAtTheirKindsCeiling)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.m4a"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit. Sizes in the refusal are rounded to one decimal, so both
        // figures read 10.0 MB.
        ASSERT_TRUE(file.resize(media::kAudioMaxBytes + 1));
    }
    PickedLocalFile onDisk;
    onDisk.name = QStringLiteral("clip.m4a");
    onDisk.path = path;
    try {
        runTask(readPickedBytes(onDisk, QStringLiteral("audio")));
        ADD_FAILURE() << "read past the audio limit";
    } catch (const StateError &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("音频过大（实际 10.0 MB，上限 10.0 MB）。"));
    }
    // Within the file limit the same file reads whole, in a worker.
    EXPECT_EQ(runTask(readPickedBytes(onDisk, QStringLiteral("file"))).size(), media::kAudioMaxBytes + 1);
    // No path here: the bytes are already in memory, and the ceiling holds for them as well.
    PickedLocalFile carried;
    carried.name = QStringLiteral("a.png");
    carried.bytes = QByteArray(int(media::kOriginalImageMaxBytes) + 1, 'p');
    EXPECT_THROW(runTask(readPickedBytes(carried, QStringLiteral("image"))), StateError);
}

} // namespace
} // namespace orvane::test
