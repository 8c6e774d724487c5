/*
 * Checks that the full-picture preview page leaves decoding to the shared pool, that closing it in
 * mid-decode is harmless, and that loaders and pages given one run's memory keep to one byte
 * budget. Each test writes picture files into a temporary directory, registers their paths with a
 * fake fetcher under the message id, and then opens a page or loader on that fetcher. A decode
 * ends on a worker but its result arrives through the event loop, so the tests let both the pool
 * and the queue finish before they read it.
 */
#include "chat/chat_run_services.h"
#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_memory.h"
#include "chat/media/chat_image_preview_page.h"
#include "media/files/chat_file_cache.h"
#include "run_task.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Full pictures found in the cache under the message id; nothing is downloaded.
class PreviewDecodeFetcher : public ChatImageFetcher
{
public:
    QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString>, QString,
                                               std::optional<QString>) override
    {
        co_return files.contains(key) ? std::optional<QString>(files.value(key)) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString>, QString) override
    {
        co_return files.contains(key) ? std::optional<QString>(files.value(key)) : std::nullopt;
    }
    QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override { co_return QString(); }
    bool autoFetch() const override { return false; }
    // Message id to file path; an id that is not in here reads as a cache miss. Fill it before
    // opening a page, because the lookup already runs while the page is being made.
    QHash<QString, QString> files;
};

// A PNG whose header alone declares `side` x `side` pixels; its data is a few empty rows.
QByteArray previewHostilePng(quint32 side)
{
    // One chunk is the big-endian data length, the type, the data and a CRC that covers type and
    // data but not the length. With a correct CRC the header passes as intact, so a reader gets as
    // far as the size it declares.
    const auto chunk = [](const char *type, const QByteArray &data) {
        const QByteArray body = QByteArray(type) + data;
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : body) {
            crc ^= quint8(c);
            // Bitwise CRC-32: 0u - (crc & 1u) is all ones when the low bit is set and zero
            // otherwise, so the polynomial is mixed in only for a set bit.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray tail(4, '\0');
        qToBigEndian(~crc, tail.data());
        return out + body + tail;
    };
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    // Bit depth 8 and colour type 6 (RGBA), hence the four bytes per pixel in the rows below.
    header[8] = 8;
    header[9] = 6;
    // Four rows, each a filter byte plus the pixels: for a side of 20000 that is 4 * 80001 =
    // 320004 bytes, against about 1.6 GB for the declared picture.
    const QByteArray rows(4 * (1 + 4 * qsizetype(side)), '\0');
    // qCompress puts its own four-byte length before the zlib stream; IDAT holds the bare stream,
    // so mid(4) drops it.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows).mid(4)) +
           chunk("IEND", {});
}

// QScreen gives its size in device-independent pixels: 1280x720 at a ratio of 2 is 2560x1440 real
// ones.
QSize previewScreenPixels()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
}

// Lets queued resumptions of finished decodes run: a marker posted after them comes last.
void previewDrain()
{
    // The pool must be idle before the marker is posted, or a decode ending later would queue its
    // resumption behind it.
    chatImageDecodePool().waitForDone();
    bool drained = false;
    QTimer::singleShot(0, [&] { drained = true; });
    spinUntil([&] { return drained; });
}

class ChatImagePreviewDecode : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString writeImage(const QString &name, QSize size)
    {
        const QString path = dir_.filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    std::unique_ptr<ChatImagePreviewPage> open(const QString &id)
    {
        return std::make_unique<ChatImagePreviewPage>(fetcher_, QStringLiteral("https://cdn.example/") + id, id,
                                                      std::nullopt, QList<media::ChatImageSlide>{}, 0);
    }

    QTemporaryDir dir_;
    PreviewDecodeFetcher fetcher_;
};

TEST_F(ChatImagePreviewDecode, ThePictureIsDecodedOffTheUiThreadAtMostAtTheScreensSize)
{
    const QSize screen = previewScreenPixels();
    struct Case
    {
        const char *name;
        QString path;
        QSize shown; // empty: refused, the broken picture shows
    };
    // QSize(0, 0) is what a null QImage reports and is also empty by isEmpty(), so the refused
    // case goes through the same two final checks as the others.
    const Case cases[] = {
        {"twice the screen", writeImage(QStringLiteral("big.png"), screen * 2), screen},
        {"smaller than the screen", writeImage(QStringLiteral("small.png"), QSize(120, 90)), QSize(120, 90)},
        {"a header of 20000x20000", write(QStringLiteral("huge.png"), previewHostilePng(20000)), QSize(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fetcher_.files.insert(QString::fromLatin1(c.name), c.path);
        const auto page = open(QString::fromLatin1(c.name));
        ASSERT_TRUE(page->controller().resolvedPath()); // the fake cache answers at once
        // The UI thread never waits for the decode: nothing is shown yet. (A header the worker
        // refuses may be answered before the page is made: it resumes at once when its work has
        // already ended.)
        EXPECT_TRUE(page->picture().isNull());
        if (!c.shown.isEmpty())
            EXPECT_FALSE(page->broken());
        previewDrain();
        EXPECT_EQ(page->picture().size(), c.shown);
        EXPECT_EQ(page->broken(), c.shown.isEmpty());
    }
}

TEST_F(ChatImagePreviewDecode, APageClosedWhileItsPictureDecodesIsNotTouched)
{
    fetcher_.files.insert(QStringLiteral("c1"), writeImage(QStringLiteral("c.png"), QSize(640, 480)));
    QThreadPool &pool = chatImageDecodePool();
    QSemaphore hold;
    // Occupies every thread of the pool, so the page's decode can only wait in the queue until
    // hold is released.
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([&] { hold.acquire(); });
    auto page = open(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return page->controller().resolvedPath().has_value(); }));
    EXPECT_TRUE(page->picture().isNull());
    page.reset();
    // One permit for each blocked thread, given after the page is gone, so its decode runs without
    // it. The blockers use hold by reference, so the drain has to end before this test returns.
    hold.release(pool.maxThreadCount());
    previewDrain(); // under the sanitizers, a touch of the freed page fails here
}

TEST_F(ChatImagePreviewDecode, LoadersAndPreviewsOfOneRunShareOneBudget)
{
    // Owns the memory that the loaders and the page are only pointed at, so it is declared before
    // them and outlives them.
    const std::shared_ptr<ChatRunServices> run = createChatRunServices(media::ChatFileServices{});
    ASSERT_TRUE(run->pictures);
    ChatImageMemory &memory = *run->pictures;
    const QString path = writeImage(QStringLiteral("shared.png"), QSize(2048, 2048));
    fetcher_.files.insert(QStringLiteral("a1"), path);
    fetcher_.files.insert(QStringLiteral("b1"), path);
    ChatImageLoader first(fetcher_, nullptr, nullptr, &memory);
    ChatImageLoader second(fetcher_, nullptr, nullptr, &memory);
    ChatMessage message;
    message.kind = QStringLiteral("image");
    message.status = QStringLiteral("sent");
    message.media = ChatMedia{};
    message.media->url = QStringLiteral("https://cdn.example/p.png");
    ChatMessage a = message;
    a.clientMsgId = QStringLiteral("a1");
    ChatMessage b = message;
    b.clientMsgId = QStringLiteral("b1");
    first.ensure(a);
    second.ensure(b);
    ASSERT_TRUE(spinUntil([&] { return first.stateOf(a.clientMsgId)->resolvedPath && second.stateOf(b.clientMsgId)->resolvedPath; }));
    // Three frames of about 16 MiB each per loader: 96 MiB between them, over the 64 MiB budget.
    for (int i = 0; i < 3; ++i) {
        // The sizes shrink by one pixel a turn (2048, 2047, 2046 and 2040, 2039, 2038), so each
        // call asks for a new frame instead of one already held.
        first.pictureOf(a, QSize(2048 - i, 2048 - i), false);
        second.pictureOf(b, QSize(2040 - i, 2040 - i), false);
        previewDrain();
    }
    EXPECT_EQ(&first.memory(), &memory);
    EXPECT_EQ(&second.memory(), &memory);
    EXPECT_GT(memory.count(), 1);
    // The peak is compared and not the present use, so even a short excess during the turns would
    // show.
    EXPECT_LE(memory.peakBytes(), memory.budget());

    // A preview opened with the run's memory keeps its picture there too.
    fetcher_.files.insert(QStringLiteral("p1"), writeImage(QStringLiteral("p.png"), QSize(300, 200)));
    ChatImagePreviewPage page(fetcher_, {}, QStringLiteral("p1"), std::nullopt, {}, 0, nullptr, &memory);
    ASSERT_TRUE(spinUntil([&] { return !page.picture().isNull(); }));
    EXPECT_EQ(&page.memory(), &memory);
    EXPECT_TRUE(memory.contains(page.pictureKey(page.controller().pictureIdentity())));
    EXPECT_LE(memory.peakBytes(), memory.budget());
}

} // namespace
} // namespace orvane::test
