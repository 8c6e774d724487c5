/*
 * Drives ScanQrState through its ports and checks which scanned texts it accepts, which it refuses
 * with a hint, and when it leaves a picture unread. A fixture supplies the clock, the file picker
 * and the file reader; picker and reader look at the fixture's fields when called, so a test sets
 * those fields first and then runs the task. QR pictures come from encodeQrText and reach the real
 * reader as a temporary file, a QImage or encoded bytes. The later tests also measure resident
 * memory while oversized PNGs and crafted JPEGs are refused.
 */
#include "core/async/one_shot.h"
#include "core/base/brand.h"
#include "core/base/ovix_qr.h"
#include "manual_time.h"
#include "media/media_limits.h"
#include "peak_memory.h"
#include "qr/qr_scan_reader.h"
#include "qr/scan_qr_state.h"
#include "crafted_jpeg.h"
#include "run_task.h"
#include "ui/kit/qr_code_image.h"

#include <QBuffer>
#include <QPainter>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// A picture holding one QR code of the text, with a quiet zone, as PNG bytes.
QImage qrPicture(const QString &text, int side = 400)
{
    const std::optional<QrMatrix> matrix = encodeQrText(text);
    EXPECT_TRUE(matrix);
    // The 80 extra pixels leave a 40-pixel border around the code: with side 400 the picture is
    // 480 square and the code starts at (40, 40). A new QImage has undefined pixels, so the white
    // fill must come before the drawing.
    QImage picture(side + 80, side + 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(40, 40, renderQrImage(*matrix, side));
    return picture;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage blankPicture()
{
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

// Uses the program's own builder for the text, so these tests keep following the add-friend format
// if it changes.
QString addText(const QString &accid) { return ovixAddQrData(accid); }

TEST(ScanQr, PickedFileSuffixes)
{
    // The expected suffix is lower case, and an empty, missing or unlisted one becomes ".jpg". In
    // "x.png/../y" the last dot is followed by "/y", so that name falls back too and no path
    // separator reaches the suffix.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("photo.PNG"), QStringLiteral(".png")},  {QStringLiteral("scan."), QStringLiteral(".jpg")},
        {QStringLiteral("scan.tiff"), QStringLiteral(".jpg")},  {QStringLiteral("scan"), QStringLiteral(".jpg")},
        {QStringLiteral("a.b.HEIC"), QStringLiteral(".heic")},  {QStringLiteral("x.webp"), QStringLiteral(".webp")},
        {QStringLiteral("x.png/../y"), QStringLiteral(".jpg")},
    };
    for (const auto &[name, suffix] : cases)
        EXPECT_EQ(scanImageSuffix(name), suffix) << name.toStdString();
}

// Holds what the fake ports return and what they recorded. The ports keep pointers into the
// fixture, so a state built from them must not outlive it.
class ScanQrStateTest : public ::testing::Test
{
protected:
    ScanQrPorts ports()
    {
        ScanQrPorts given;
        given.clock = &time;
        // This lambda is a coroutine: its captures stay in the lambda object and are not copied to
        // the coroutine frame, so the ports must live until the task has finished. The throw below
        // surfaces where the task is awaited.
        given.pick = [this](QString accept) -> QCoro::Task<std::optional<PickedLocalFile>> {
            accepts << accept;
            if (pickFails)
                throw std::runtime_error("no dialog");
            co_return picked;
        };
        given.readFile = [this](QString path) -> QCoro::Task<std::optional<QStringList>> {
            // The path is recorded before the reader can throw, so a test can check that the
            // temporary file is gone after a failure as well.
            tempPath = path;
            tempExistedWhileRead = QFile::exists(path);
            if (readFails)
                throw std::runtime_error("reader broke");
            co_return co_await scanQrFile(path);
        };
        return given;
    }

    // The default name ends in upper-case "PNG", which is why the album test expects a temporary
    // path ending in ".png" whatever the bytes hold.
    void pick(const QByteArray &bytes, const QString &name = QStringLiteral("photo.PNG"))
    {
        PickedLocalFile file;
        file.name = name;
        file.bytes = bytes;
        picked = file;
    }

    ManualTime time;
    QStringList accepts;
    std::optional<PickedLocalFile> picked;
    bool pickFails = false;
    bool readFails = false;
    QString tempPath;
    bool tempExistedWhileRead = false;
};

TEST_F(ScanQrStateTest, AnInvalidCodeThenAValidOneAcceptsTheValidOne)
{
    ScanQrState state(ports());
    QSignalSpy accepted(&state, &ScanQrState::accepted);
    // One capture with three texts: an empty one, one from a foreign host and a valid one. The
    // refused text ahead of the valid one must leave no hint behind.
    state.detect({QString(), QStringLiteral("https://evil.example/add/u1"), addText(QStringLiteral("u77"))});
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(state.answer(), (OvixQr{OvixQr::Kind::AddQr, QStringLiteral("u77")}));
    EXPECT_FALSE(state.hint());
    // Once done, later captures change nothing.
    state.detect({addText(QStringLiteral("u88"))});
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(state.answer()->id, QStringLiteral("u77"));
}

TEST_F(ScanQrStateTest, TheSameRefusedTextReportsAgainOnlyAfterTwoSeconds)
{
    ScanQrState state(ports());
    const QString bad = QStringLiteral("hello");
    state.detect({bad});
    EXPECT_EQ(state.hint(), QStringLiteral("不是有效的 ") + BrandCopy::welcomeName() + QStringLiteral(" 二维码"));
    const Instant first = *state.lastRejectedAt();
    // Created after the first refusal, so the counts below start at zero and cover later reports
    // only.
    QSignalSpy changed(&state, &ScanQrState::changed);

    time.advance(1500ms);
    // At 1.5 s the repeat is silent and must not renew lastRejectedAt. If it did, the attempt at
    // 2.5 s would be just 1 s after it and would stay silent too.
    state.detect({bad});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(state.lastRejectedAt(), first);

    time.advance(1000ms);
    state.detect({bad});
    EXPECT_EQ(changed.size(), 1);
    // Instants count microseconds here: 1500 ms plus 1000 ms is 2'500'000 after the first refusal.
    EXPECT_EQ(state.lastRejectedAt(), first + 2'500'000);

    // Another text is reported at once.
    state.detect({QStringLiteral("other")});
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(ScanQrStateTest, AlbumPicturesGoThroughATemporaryFileThatIsAlwaysRemoved)
{
    const QString valid = addText(QStringLiteral("u42"));
    // The failing-reader case uses a picture with a valid code, so its hint can come from the
    // exception alone. The plain text case shows that unreadable bytes end in the same hint as a
    // picture without a code.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool readFails;
        std::optional<QString> hint;
        bool accepted;
    } cases[] = {
        {"valid code", png(qrPicture(valid)), false, std::nullopt, true},
        {"no code", png(blankPicture()), false, kScanNoCode, false},
        {"not a picture", QByteArray("plain text, no picture"), false, kScanNoCode, false},
        {"reader fails", png(qrPicture(valid)), true, kScanNoCode, false},
    };
    for (const auto &c : cases) {
        ScanQrState state(ports());
        pick(c.bytes);
        readFails = c.readFails;
        // Emptied so that the path of the previous case cannot satisfy the suffix check below.
        tempPath.clear();
        runTask(state.readAlbum());
        EXPECT_EQ(accepts, QStringList{QStringLiteral("image/*")}) << c.name;
        accepts.clear();
        EXPECT_TRUE(tempExistedWhileRead) << c.name;
        EXPECT_TRUE(tempPath.endsWith(QStringLiteral(".png"))) << c.name;
        EXPECT_FALSE(QFile::exists(tempPath)) << c.name;
        EXPECT_EQ(state.hint(), c.hint) << c.name;
        EXPECT_EQ(state.done(), c.accepted) << c.name;
        EXPECT_FALSE(state.albumBusy()) << c.name;
    }
}

TEST_F(ScanQrStateTest, NothingPickedOrNoPickerLeavesNoFileAndSaysWhy)
{
    ScanQrState state(ports());
    // `picked` is still empty, which stands for a closed dialog: no hint is set and the reader is
    // not called.
    runTask(state.readAlbum()); // cancelled
    EXPECT_FALSE(state.hint());
    EXPECT_TRUE(tempPath.isEmpty());

    // A file was picked but holds no bytes. That does give a hint, yet the empty tempPath shows
    // that the reader was not asked.
    pick(QByteArray());
    runTask(state.readAlbum());
    EXPECT_EQ(state.hint(), kScanNoCode);
    EXPECT_TRUE(tempPath.isEmpty());

    pickFails = true;
    state.detect({}); // no text: nothing
    runTask(state.readAlbum());
    EXPECT_EQ(state.hint(), kScanNoCode);
    EXPECT_FALSE(state.albumBusy());
}

TEST_F(ScanQrStateTest, ForeignCodesOnlySetTheHint)
{
    // These pictures decode well, so the expected hint is the one for an invalid code and not
    // kScanNoCode. The hint must not repeat the scanned text.
    for (const QString &text : {QStringLiteral("file:///x"), QStringLiteral("https://elsewhere.example/add/u42"),
                                QStringLiteral("javascript:alert(1)")}) {
        ScanQrState state(ports());
        QSignalSpy accepted(&state, &ScanQrState::accepted);
        pick(png(qrPicture(text)));
        runTask(state.readAlbum());
        EXPECT_EQ(accepted.size(), 0) << text.toStdString();
        EXPECT_EQ(state.hint(), scanInvalidHint()) << text.toStdString();
        EXPECT_FALSE(state.hint()->contains(text));
    }
}

TEST_F(ScanQrStateTest, APastedPictureDecodesAndCameraFramesAreReadOneAtATime)
{
    ScanQrState pasted(ports());
    runTask(pasted.readPicture(qrPicture(addText(QStringLiteral("u5")))));
    EXPECT_EQ(pasted.answer(), (OvixQr{OvixQr::Kind::AddQr, QStringLiteral("u5")}));

    ScanQrState empty(ports());
    runTask(empty.readPicture(QImage()));
    EXPECT_EQ(empty.hint(), kScanNoCode);

    // A frame that arrives while one is being read is dropped.
    // The read waits for the test, so the second frame surely arrives while the first is read.
    ScanQrPorts held = ports();
    int reads = 0;
    OneShot release;
    held.readImage = [&reads, release](QImage image) -> QCoro::Task<QStringList> {
        ++reads;
        // Copies of a OneShot share one state, so settling `release` in the test body wakes the
        // copy awaited here.
        OneShot wait = release;
        co_await wait;
        co_return co_await scanQrImage(std::move(image));
    };
    ScanQrState camera(held);
    // A frame is converted only when it is taken: a dropped one never is.
    int converted = 0;
    const auto frameOf = [&converted](QImage picture) {
        // Offering a frame hands over a function, not a picture; the counter goes up when the
        // state calls it.
        return [&converted, picture] {
            ++converted;
            return picture;
        };
    };
    // The task runs up to its first suspension as soon as it is created, so the state is busy
    // before anything is awaited. Both frames must be offered before `release` is settled, or the
    // second would not meet a busy state.
    auto first = camera.offerFrame(frameOf(qrPicture(addText(QStringLiteral("u6")))));
    EXPECT_TRUE(camera.frameBusy());
    auto dropped = camera.offerFrame(frameOf(qrPicture(addText(QStringLiteral("u7")))));
    release.settle();
    runTask(std::move(first));
    runTask(std::move(dropped));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(camera.answer()->id, QStringLiteral("u6"));
}

// A PNG that declares 20000 × 20000 one-bit pixels: small on disk, 1.6 GB once decoded.
QByteArray hugePng()
{
    // Builds one PNG chunk: length, type, data, checksum. The length counts the data alone while
    // the checksum covers type and data, so the 13-byte header gives length 13 and a checksum over
    // 17 bytes.
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out;
        const quint32 size = quint32(data.size());
        // Highest byte first, as PNG requires: 20000 is 0x4E20 and is written as 00 00 4E 20.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((size >> shift) & 0xFF));
        QByteArray body = QByteArray(type) + data;
        out.append(body);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((crc >> shift) & 0xFF));
        return out;
    };
    constexpr quint32 side = 20000;
    QByteArray header;
    for (const quint32 value : {side, side})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((value >> shift) & 0xFF));
    header.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0)); // 1-bit grey
    QByteArray raw;
    // A row is one filter byte plus 20000 / 8 = 2500 bytes of pixels, so the raw data is 2501 ×
    // 20000 = 50,020,000 bytes before compression.
    const QByteArray row = QByteArray(1, '\0') + QByteArray(side / 8, char(0xFF));
    raw.reserve(row.size() * side);
    for (quint32 y = 0; y < side; ++y)
        raw.append(row);
    // compressBound gives the worst-case size for the buffer. compress then overwrites packedSize
    // with the length used, and the resize below cuts the unused tail.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.constData()),
             uLong(raw.size()));
    packed.resize(qsizetype(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

// Another program's pasted picture arrives encoded: it is read through the bounded decoder in
// a worker. A QR code in a PNG is found; a PNG declaring 20000 × 20000 pixels is refused from
// its header without its memory; more than 30 MiB is not read at all.
TEST_F(ScanQrStateTest, APastedEncodedPictureIsReadByTheBoundedDecoder)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qrPicture(addText(QStringLiteral("u8"))).save(&buffer, "PNG");
    }
    ScanQrState found(ports());
    runTask(found.readPictureBytes(png));
    EXPECT_EQ(found.answer(), (OvixQr{OvixQr::Kind::AddQr, QStringLiteral("u8")}));

    // GTEST_SKIP leaves the test body, so this stands after the check of the readable picture,
    // which needs no memory figures.
    if (!resetResidentPeak())
        GTEST_SKIP() << "the kernel does not let the resident peak be reset";
    // Built outside the measured call, because making it takes about 50 MB of its own.
    const QByteArray huge = hugePng();
    ScanQrState refused(ports());
    const qint64 growth = peakResidentGrowthKiB([&] { runTask(refused.readPictureBytes(huge)); });
    EXPECT_FALSE(refused.done());
    EXPECT_EQ(refused.hint(), kScanNoCode);
    EXPECT_GE(growth, 0);
    // The limit is 65,536 KiB; decoding to four bytes a pixel would add about 1,562,500 KiB.
    EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";

    ScanQrPorts counting = ports();
    int reads = 0;
    counting.readBytes = [&reads](QByteArray bytes) -> QCoro::Task<std::optional<QStringList>> {
        ++reads;
        co_return co_await scanQrBytes(std::move(bytes));
    };
    ScanQrState tooLarge(counting);
    // One byte over the limit is the smallest size that must be turned away. The counter shows
    // that the reader was not called, which the hint alone could not tell.
    runTask(tooLarge.readPictureBytes(QByteArray(media::kOriginalImageMaxBytes + 1, 'x')));
    EXPECT_EQ(tooLarge.hint(), kScanNoCode);
    EXPECT_EQ(reads, 0);
}

TEST(ScanQrReader, PicturesAreReadWithinTheLimits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(hugePng());
    file.close();
    EXPECT_TRUE(readScanImageFile(path).isNull());
    EXPECT_EQ(runTask(scanQrFile(path)), std::nullopt);

    // The longer side is brought to 4096 and the other follows in proportion: 3000 × 4096 / 6000 =
    // 2048.
    const QImage wide = boundScanImage(QImage(6000, 3000, QImage::Format_RGB32));
    EXPECT_EQ(wide.size(), QSize(4096, 2048));
}

// The album scan and a pasted picture: a few hundred bytes declaring a picture libjpeg would
// keep whole in memory are refused from their header; a large one that decodes in bounded
// memory is read.
TEST(ScanQrReader, CraftedJpegsAreRefusedFromTheirHeaderAndLargeOnesRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("album.jpg"));
    // Reads the same bytes by both routes, first as a file and then from memory. If the file
    // cannot be written it answers true twice, so a failed setup cannot pass for a refusal.
    const auto scanned = [&](const QByteArray &bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return std::pair(true, true);
        file.close();
        // A value means the picture was read, even when its list of texts is empty; a refused
        // picture gives no value.
        return std::pair(runTask(scanQrFile(path)).has_value(), runTask(scanQrBytes(bytes)).has_value());
    };
    // Where the peak cannot be reset, the refusals are still checked and just the memory limit is
    // left out.
    const bool peaks = resetResidentPeak();
    for (const CraftedPicture &picture : refusedJpegs()) {
        SCOPED_TRACE(picture.name);
        // Starts as the opposite of the expected result, so the check holds only if the measured
        // call really ran.
        std::pair<bool, bool> read{true, true};
        const qint64 growth = peakResidentGrowthKiB([&] { read = scanned(picture.bytes); });
        EXPECT_EQ(read, std::pair(false, false));
        if (peaks)
            EXPECT_LT(growth, 64 * 1024) << "peak resident growth in KiB";
    }
    for (const CraftedPicture &picture : fineJpegs())
        EXPECT_EQ(scanned(picture.bytes), std::pair(true, true)) << picture.name;
}

} // namespace
} // namespace orvane::test
