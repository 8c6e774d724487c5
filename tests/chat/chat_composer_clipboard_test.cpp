/*
 * Checks how pictures come from the clipboard into the desktop composer and how their bytes are
 * prepared. The reader runs first against a fake source, which offers scripted formats and records
 * what was asked of it, and then against Qt's system clipboard. The later tests call the helpers
 * directly: the conversion of large bitmaps to PNG, the size read from a BMP header, the filling
 * in of missing dimensions and the choice of an error text. Test pictures are encoded in memory,
 * so their sizes and bytes are known exactly.
 */
#include "chat/composer/clipboard_bmp_png.h"
#include "chat/composer/clipboard_image_size.h"
#include "chat/composer/clipboard_source.h"
#include "chat/composer/win_clipboard_reader.h"
#include "core/transport/errors.h"
#include "media/pictures/image_codec.h"
#include "run_task.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>
#include <stdexcept>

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

QImage solid(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// A clipboard whose contents are plain fields. The tests set what the reader will find and
// afterwards read closes and bitmapAsks to see how it went about it. A format that was not set
// answers with an empty block, which stands for absent.
class FakeClipboard final : public ClipboardSource
{
public:
    bool opens = true;
    // Makes fileList() throw once the clipboard is already open, the case in which a close is
    // easily missed.
    bool failFileList = false;
    int closes = 0;
    QStringList files;
    QMap<QString, QByteArray> named;
    QMap<Bitmap, QByteArray> bitmaps;
    QList<Bitmap> bitmapAsks;

    bool open() override { return opens; }
    void close() override { ++closes; }
    QStringList fileList() override
    {
        if (failFileList)
            throw StateError(QStringLiteral("无法读取图片"));
        return files;
    }
    QByteArray namedBlock(const QString &format) override { return named.value(format); }
    QByteArray bitmapBlock(Bitmap kind) override
    {
        // Noted before the lookup, so kinds that are absent are recorded too and the order of the
        // attempts can be checked.
        bitmapAsks.append(kind);
        return bitmaps.value(kind);
    }
};

class ChatComposerClipboard : public ::testing::Test
{
protected:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    }

    QTemporaryDir dir;
    FakeClipboard clipboard;
    const QByteArray png = encoded(solid(4, 3), "PNG");
    // Drops the 14 byte file header. A bitmap on the clipboard starts at its info header, so the
    // reader has to put a file header back in front.
    const QByteArray dib = encoded(solid(5, 2), "BMP").mid(14);
};

TEST_F(ChatComposerClipboard, AFileListGivesItsFirstNineImages)
{
    for (int i = 0; i < 12; ++i)
        clipboard.files.append(writeFile(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), png));
    // The list becomes p00, notes.txt, fake.png, p01 and so on. The result runs from p00 to p08
    // only if neither of the two takes one of the nine places.
    clipboard.files.insert(1, writeFile(QStringLiteral("notes.txt"), QByteArray("text")));
    // The name ends like a picture but the content does not, so the name alone is not enough to be
    // accepted.
    clipboard.files.insert(2, writeFile(QStringLiteral("fake.png"), QByteArray("%PDF-1.7 not an image")));
    clipboard.bitmaps[ClipboardSource::Bitmap::plain] = dib;

    const QList<WinComposerImage> images = readWinClipboardImages(clipboard);
    ASSERT_EQ(images.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(images[i].name, QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(images[i].bytes, png);
        EXPECT_EQ(images[i].byteSize, png.size());
    }
    EXPECT_TRUE(clipboard.bitmapAsks.isEmpty()) << "the file list wins over the bitmap";
    EXPECT_EQ(clipboard.closes, 1);
}

TEST_F(ChatComposerClipboard, FormatsAreTriedInOrder)
{
    // Three formats are on offer at once; the test takes away the winner to see which comes next.
    clipboard.files = {writeFile(QStringLiteral("notes.txt"), QByteArray("text"))};
    clipboard.named[QStringLiteral("image/png")] = png;
    clipboard.bitmaps[ClipboardSource::Bitmap::plain] = dib;
    QList<WinComposerImage> images = readWinClipboardImages(clipboard);
    ASSERT_EQ(images.size(), 1) << "a file list without images falls through";
    EXPECT_EQ(images[0].name, QStringLiteral("paste.png"));
    EXPECT_EQ(images[0].bytes, png);
    EXPECT_TRUE(images[0].sourcePath.isEmpty());

    clipboard.named.clear();
    images = readWinClipboardImages(clipboard);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].name, QStringLiteral("paste.bmp"));
    // The block held no file header, so a readable 5 by 2 size shows that one was added.
    EXPECT_EQ(media::bmpPixelSize(images[0].bytes), (ImageSize{5, 2}));
    // Covers both reads: the first found a PNG and asked for no bitmap, the second tried v5, got
    // nothing and went on to plain.
    EXPECT_EQ(clipboard.bitmapAsks, (QList<ClipboardSource::Bitmap>{ClipboardSource::Bitmap::v5,
                                                                    ClipboardSource::Bitmap::plain}));
    EXPECT_EQ(clipboard.closes, 2);
}

TEST_F(ChatComposerClipboard, FailuresGiveNothingAndStillClose)
{
    clipboard.opens = false;
    // An image is on offer, so the empty result can come only from the failed open.
    clipboard.named[QStringLiteral("PNG")] = png;
    EXPECT_TRUE(readWinClipboardImages(clipboard).isEmpty());
    EXPECT_EQ(clipboard.closes, 0) << "a clipboard that did not open is not closed";

    clipboard.opens = true;
    clipboard.failFileList = true;
    // The exception from the file list stays inside the reader: the caller gets an empty list, and
    // the clipboard is closed.
    EXPECT_TRUE(readWinClipboardImages(clipboard).isEmpty());
    EXPECT_EQ(clipboard.closes, 1);
}

TEST_F(ChatComposerClipboard, TheSystemClipboardThroughQt)
{
    QClipboard *system = QGuiApplication::clipboard();
    // Qt hands the image over as a bitmap here, hence the name paste.bmp.
    system->setImage(solid(20, 10));
    QtClipboardSource source;
    QList<WinComposerImage> images = readWinClipboardImages(source);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].name, QStringLiteral("paste.bmp"));
    EXPECT_EQ(desktopImagePixelSize(images[0].bytes), (ImageSize{20, 10}));

    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(writeFile(QStringLiteral("shot.png"), png))});
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    system->setMimeData(mime);
    images = readWinClipboardImages(source);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].name, QStringLiteral("shot.png"));
    // The system clipboard is shared by the whole process, so nothing is left in it for later
    // tests.
    system->clear();
}

TEST(ChatComposerClipboardBmp, LargeBitmapsBecomePng)
{
    const QByteArray small = encoded(solid(16, 16), "BMP");
    EXPECT_FALSE(clipboardBmpShouldTranscode(small));
    EXPECT_FALSE(runTask(transcodeClipboardBmp(small, QStringLiteral("paste.bmp"))).has_value());

    // Qt writes this image with 3 bytes a pixel: 600 x 600 x 3 plus 54 bytes of headers is
    // 1,080,054, just above the 1,048,576 of a mebibyte.
    const QByteArray large = encoded(solid(600, 600), "BMP");
    ASSERT_GT(large.size(), 1'048'576);
    const auto converted = runTask(transcodeClipboardBmp(large, QStringLiteral("paste.bmp")));
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->second, QStringLiteral("paste.png"));
    EXPECT_EQ(desktopImagePixelSize(converted->first), (ImageSize{600, 600}));

    // Long enough to count as large and marked as a BMP, so the attempt gets as far as decoding
    // and fails there.
    QByteArray broken = QByteArray("BM") + QByteArray(1'100'000, '\x7f');
    EXPECT_FALSE(runTask(transcodeClipboardBmp(broken, QStringLiteral("paste.bmp"))).has_value())
        << "an undecodable bitmap stays as it is";

    // A .bmp ending in either case is swapped, a .png ending is left as written, and a .gif name
    // is replaced altogether.
    EXPECT_EQ(clipboardPngName(QStringLiteral("Shot.BMP")), QStringLiteral("Shot.png"));
    EXPECT_EQ(clipboardPngName(QStringLiteral("a.PNG")), QStringLiteral("a.PNG"));
    EXPECT_EQ(clipboardPngName(QStringLiteral("a.gif")), QStringLiteral("paste.png"));
}

// Writes just the fields that give the size. The header length stands at offset 14; length 12 is
// the old layout with 16 bit sides at 18 and 20, while the others have 32 bit sides at 18 and 22.
QByteArray bmpHeader(quint32 header, qint32 width, qint32 height)
{
    QByteArray bytes(40, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(header, bytes.data() + 14);
    if (header == 12) {
        qToLittleEndian<quint16>(static_cast<quint16>(width), bytes.data() + 18);
        qToLittleEndian<quint16>(static_cast<quint16>(height), bytes.data() + 20);
    } else {
        qToLittleEndian<qint32>(width, bytes.data() + 18);
        qToLittleEndian<qint32>(height, bytes.data() + 22);
    }
    return bytes;
}

TEST(ChatComposerImageSize, BmpHeaders)
{
    // The stored height may be negative; the size takes it without the sign, so -20 gives 20.
    EXPECT_EQ(media::bmpPixelSize(bmpHeader(40, 30, -20)), (ImageSize{30, 20})) << "bottom-up";
    EXPECT_EQ(media::bmpPixelSize(bmpHeader(124, 30, 20)), (ImageSize{30, 20}));
    EXPECT_EQ(media::bmpPixelSize(bmpHeader(12, 7, 9)), (ImageSize{7, 9}));
    EXPECT_FALSE(media::bmpPixelSize(bmpHeader(20, 7, 9)));
    EXPECT_FALSE(media::bmpPixelSize(bmpHeader(40, 0, 9)));
    // The height fills bytes 22 to 25, so 25 bytes stop one short of it.
    EXPECT_FALSE(media::bmpPixelSize(bmpHeader(40, 7, 9).left(25)));
}

TEST(ChatComposerImageSize, ReadyToSendFillsOnlyWhatIsMissing)
{
    const QByteArray png = encoded(solid(4, 3), "PNG");
    ChatMedia sized;
    sized.width = 100;
    sized.height = 50;
    // Dimensions already in the media win over both the arguments and the 4 by 3 picture.
    EXPECT_EQ(desktopImageReadyToSend(png, 1, 1, sized), sized);
    ChatMedia plain;
    plain.name = QStringLiteral("a.png");
    // The height comes before the width in the arguments: 8 and 9 give a picture 9 wide and 8
    // high.
    ChatMedia given = desktopImageReadyToSend(png, 8, 9, plain);
    EXPECT_EQ(given.width, 9);
    EXPECT_EQ(given.height, 8);
    // With one side missing both are measured from the bytes, and the given 9 is dropped rather
    // than paired with a measured side.
    ChatMedia measured = desktopImageReadyToSend(png, std::nullopt, 9, plain);
    EXPECT_EQ(measured.width, 4);
    EXPECT_EQ(measured.height, 3);
    EXPECT_EQ(measured.name, plain.name);
    // Bytes that cannot be measured leave the media as it was.
    EXPECT_EQ(desktopImageReadyToSend(QByteArray("nothing"), std::nullopt, std::nullopt, plain), plain);
}

TEST(ChatComposerImageSize, ErrorTexts)
{
    const QString fallback = QStringLiteral("这张图片无法读取");
    // A readable message is trimmed and shown. The general wording, an empty message, a thrown
    // value of another type and an empty exception pointer all end in the fallback.
    EXPECT_EQ(desktopImageErrorText(std::make_exception_ptr(StateError(QStringLiteral(" 图片过大 ")))),
              QStringLiteral("图片过大"));
    EXPECT_EQ(desktopImageErrorText(std::make_exception_ptr(StateError(QStringLiteral("图片无效")))), fallback);
    EXPECT_EQ(desktopImageErrorText(std::make_exception_ptr(StateError(QString()))), fallback);
    EXPECT_EQ(desktopImageErrorText(std::make_exception_ptr(42)), fallback);
    EXPECT_EQ(desktopImageErrorText({}), fallback);
}

} // namespace
} // namespace orvane::test
