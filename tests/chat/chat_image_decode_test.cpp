#include "ui/theme/ovix_theme.h"
#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_memory.h"
#include "chat/media/chat_media_rows.h"
#include "chat/rows/chat_bubble_cache.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QListView>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Pictures found in the cache under the message id; nothing is downloaded.
class DecodeFetcher : public ChatImageFetcher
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
    QHash<QString, QString> files;
};

ChatMessage decodeImageMessage(const QString &id)
{
    ChatMessage m;
    m.clientMsgId = id;
    m.kind = QStringLiteral("image");
    m.status = QStringLiteral("sent");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id + QStringLiteral(".png");
    media.width = 400;
    media.height = 300;
    m.media = media;
    return m;
}

quint32 decodeCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray decodeChunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type) + data;
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    QByteArray crc(4, '\0');
    qToBigEndian(decodeCrc(body), crc.data());
    return out + body + crc;
}

// A PNG whose header declares `side` x `side` RGBA pixels, followed by a few rows only: the
// declared size is the sender's word, and reading it must not be taken at that word.
QByteArray decodeHostilePng(quint32 side)
{
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    const QByteArray rows(4 * (1 + 4 * qsizetype(side)), '\0');
    const QByteArray deflated = qCompress(rows).mid(4); // zlib stream without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + decodeChunk("IHDR", header) + decodeChunk("IDAT", deflated) +
           decodeChunk("IEND", {});
}

// Lets queued resumptions of finished decodes run: a marker posted after them comes last.
void decodeDrain(QThreadPool &pool)
{
    pool.waitForDone();
    bool drained = false;
    QTimer::singleShot(0, [&] { drained = true; });
    spinUntil([&] { return drained; });
}

TEST(ChatImageDecode, PlansReadThePictureAtTheFramesSizeAndNeverLarger)
{
    struct Case
    {
        QSize source, frame;
        bool cropped;
        ChatImageDecodePlan plan;
    };
    const Case cases[] = {
        {{4096, 4096}, {320, 320}, false, {{320, 320}, {0, 0, 320, 320}}},
        // Covering a frame of another shape: the middle of the scaled picture.
        {{2400, 1600}, {320, 240}, false, {{360, 240}, {20, 0, 320, 240}}},
        // A tall picture in a cropped frame keeps the frame's width and shows its top.
        {{300, 900}, {195, 240}, true, {{195, 585}, {0, 0, 195, 240}}},
        // Smaller than the frame: never scaled up.
        {{50, 50}, {100, 100}, false, {{50, 50}, {0, 0, 50, 50}}},
        {{0, 0}, {100, 100}, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chatImageDecodePlan(c.source, c.frame, c.cropped), c.plan) << c.source.width() << "x"
                                                                             << c.source.height();
}

TEST(ChatImageDecode, APictureDeclaringMoreThanAHundredMegapixelsIsRefusedFromItsHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(decodeHostilePng(20000));
    file.close();
    ASSERT_EQ(QImageReader(path).size(), QSize(20000, 20000)); // a header the reader believes

    const ChatImageDecoded decoded = decodeChatImage({path, {}, QSize(320, 240), false});
    EXPECT_TRUE(decoded.refused);
    EXPECT_TRUE(decoded.image.isNull());

    // From a peer, in a bubble: the file card, never a picture.
    DecodeFetcher fetcher;
    fetcher.files.insert(QStringLiteral("h1"), path);
    QThreadPool pool;
    ChatImageLoader loader(fetcher, nullptr, &pool);
    const ChatMessage message = decodeImageMessage(QStringLiteral("h1"));
    loader.ensure(message);
    ASSERT_TRUE(spinUntil([&] { return loader.stateOf(QStringLiteral("h1"))->resolvedPath.has_value(); }));
    EXPECT_FALSE(loader.pictureOf(message, QSize(320, 240), false));
    decodeDrain(pool);
    EXPECT_TRUE(loader.stateOf(QStringLiteral("h1"))->notPicture);
    EXPECT_FALSE(loader.stateOf(QStringLiteral("h1"))->failed);
    EXPECT_FALSE(loader.pictureOf(message, QSize(320, 240), false));
    EXPECT_EQ(loader.decodesRunning(), 0); // asked again, not decoded again
}

TEST(ChatImageDecode, ABubbleDecodesOffTheUiThreadAtItsFramesSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.png"));
    QImage big(1200, 800, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(path));
    DecodeFetcher fetcher;
    fetcher.files.insert(QStringLiteral("b1"), path);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    ChatImageLoader loader(fetcher, nullptr, &pool);
    const ChatMessage message = decodeImageMessage(QStringLiteral("b1"));
    loader.ensure(message);
    ASSERT_TRUE(spinUntil([&] { return loader.stateOf(QStringLiteral("b1"))->resolvedPath.has_value(); }));

    // The worker is held: painting gets the placeholder at once instead of waiting.
    QSemaphore hold;
    pool.start([&] { hold.acquire(); });
    EXPECT_FALSE(loader.pictureOf(message, QSize(320, 240), false, 2.0));
    EXPECT_EQ(loader.decodesRunning(), 1);
    QStringList ready;
    QObject::connect(&loader, &ChatImageLoader::pictureReady, [&](const QString &id) { ready.append(id); });
    hold.release();
    decodeDrain(pool);
    EXPECT_EQ(ready, QStringList{QStringLiteral("b1")});
    const std::optional<QPixmap> picture = loader.pictureOf(message, QSize(320, 240), false, 2.0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(320, 240));
    // At two device pixels a point it fills a 160x120 frame 1:1, without scaling.
    EXPECT_EQ(picture->deviceIndependentSize(), QSizeF(160, 120));
    EXPECT_EQ(loader.memory().bytes(), 320 * 240 * 4);
}

TEST(ChatImageDecode, ALoaderGoneWhileItsDecodeRunsIsNotTouchedByIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path));
    DecodeFetcher fetcher;
    fetcher.files.insert(QStringLiteral("g1"), path);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    auto loader = std::make_unique<ChatImageLoader>(fetcher, nullptr, &pool);
    const ChatMessage message = decodeImageMessage(QStringLiteral("g1"));
    loader->ensure(message);
    ASSERT_TRUE(spinUntil([&] { return loader->stateOf(QStringLiteral("g1"))->resolvedPath.has_value(); }));
    QSemaphore hold;
    pool.start([&] { hold.acquire(); });
    EXPECT_FALSE(loader->pictureOf(message, QSize(32, 32), false));
    loader.reset();
    hold.release();
    decodeDrain(pool); // under the sanitizers, a touch of the freed loader fails here
}

TEST(ChatImageDecode, AFastScrollDecodesOnlyThePicturesAskedForLast)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.png"));
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path));
    DecodeFetcher fetcher;
    fetcher.files.insert(QStringLiteral("s1"), path);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    ChatImageLoader loader(fetcher, nullptr, &pool);
    const ChatMessage message = decodeImageMessage(QStringLiteral("s1"));
    loader.ensure(message);
    ASSERT_TRUE(spinUntil([&] { return loader.stateOf(QStringLiteral("s1"))->resolvedPath.has_value(); }));
    QSemaphore hold;
    pool.start([&] { hold.acquire(); });
    // Each frame size is a picture of its own, as many rows passing by would be.
    const int asked = ChatImageLoader::kDecodesWanted + 10;
    for (int i = 0; i < asked; ++i)
        loader.pictureOf(message, QSize(10 + i, 10 + i), false);
    hold.release();
    decodeDrain(pool);
    EXPECT_EQ(loader.memory().count(), ChatImageLoader::kDecodesWanted);
    EXPECT_EQ(loader.decodesRunning(), 0);
    EXPECT_TRUE(loader.pictureOf(message, QSize(10 + asked - 1, 10 + asked - 1), false));
    // One dropped is decoded when it is asked for again (a picture of another size stands in).
    loader.pictureOf(message, QSize(10, 10), false);
    EXPECT_EQ(loader.decodesRunning(), 1);
    decodeDrain(pool);
    EXPECT_EQ(loader.pictureOf(message, QSize(10, 10), false)->size(), QSize(10, 10));
}

// A bubble is the frame exactly, whatever the picture's size, with its corners cut away: the
// painter copies it and neither scales nor clips.
TEST(ChatImageDecode, ABubbleFillsItsFrameWithRoundedCornersAtItsRatio)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.png"));
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(path));
    ChatImageDecodeRequest request;
    request.path = path;
    request.frame = QSize(200, 150);
    request.ratio = 2;
    request.corner = 8;
    const QImage bubble = decodeChatImage(request).image;
    ASSERT_EQ(bubble.size(), QSize(200, 150)) << "a small picture is scaled up to its frame off the UI thread";
    EXPECT_EQ(bubble.devicePixelRatio(), 2.0);
    EXPECT_EQ(bubble.pixelColor(100, 75), QColor(Qt::red));
    EXPECT_EQ(bubble.pixelColor(0, 0).alpha(), 0) << "the corner is cut away";
    EXPECT_EQ(bubble.pixelColor(199, 149).alpha(), 0);
    EXPECT_EQ(bubble.pixelColor(16, 0).alpha(), 255) << "the corner is 8 points, 16 pixels at this ratio";

    // A tall picture in a cropped frame shows its top.
    QImage tall(100, 400, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    QPainter(&tall).fillRect(0, 0, 100, 100, Qt::red);
    const QString tallPath = dir.filePath(QStringLiteral("tall.png"));
    ASSERT_TRUE(tall.save(tallPath));
    request.path = tallPath;
    request.frame = QSize(100, 100);
    request.cropped = true;
    const QImage top = decodeChatImage(request).image;
    ASSERT_EQ(top.size(), QSize(100, 100));
    EXPECT_EQ(top.pixelColor(50, 50), QColor(Qt::red));
}

// The same frame in device pixels at another ratio is another bubble: the one of the first
// ratio is never handed out for the second, where it would be drawn at twice its size.
TEST(ChatImageDecode, AnotherRatioAsksForItsOwnBubble)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.png"));
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path));
    DecodeFetcher fetcher;
    fetcher.files.insert(QStringLiteral("w1"), path);
    QThreadPool pool;
    ChatImageLoader loader(fetcher, nullptr, &pool);
    const ChatMessage message = decodeImageMessage(QStringLiteral("w1"));
    loader.ensure(message);
    ASSERT_TRUE(spinUntil([&] { return loader.stateOf(QStringLiteral("w1"))->resolvedPath.has_value(); }));
    loader.pictureOf(message, QSize(320, 240), false, 1.0);
    decodeDrain(pool);
    ASSERT_TRUE(loader.pictureOf(message, QSize(320, 240), false, 1.0));

    // The window moved to a screen of twice the density.
    EXPECT_FALSE(loader.pictureOf(message, QSize(320, 240), false, 2.0));
    EXPECT_EQ(loader.decodesRunning(), 1);
    decodeDrain(pool);
    const std::optional<QPixmap> dense = loader.pictureOf(message, QSize(320, 240), false, 2.0);
    ASSERT_TRUE(dense);
    EXPECT_EQ(dense->devicePixelRatio(), 2.0);
    EXPECT_EQ(dense->deviceIndependentSize(), QSizeF(160, 120));
    EXPECT_EQ(loader.pictureOf(message, QSize(320, 240), false, 1.0)->devicePixelRatio(), 1.0);
}

// Bubbles made from pictures of any size: one per picture, frame and ratio, made off the UI
// thread, within their budget; a changed picture or a new ratio never gets an old bubble.
TEST(ChatBubbleCache, EachRatioAndPictureHasItsOwnBubbleWithinTheBudget)
{
    QThreadPool pool;
    const qint64 bubbleBytes = 64 * 48 * 4; // a 32x24 frame at ratio 2
    ChatBubbleCache cache(10 * bubbleBytes, nullptr, &pool);
    const auto made = [&](const QPixmap &picture, qreal ratio) {
        if (std::optional<QPixmap> bubble = cache.bubbleOf(picture, QSizeF(32, 24), false, 8, ratio))
            return bubble;
        pool.waitForDone();
        spinUntil([&] { return cache.making() == 0; });
        return cache.bubbleOf(picture, QSizeF(32, 24), false, 8, ratio);
    };
    QPixmap blue(300, 300);
    blue.fill(Qt::blue);
    const std::optional<QPixmap> plain = made(blue, 1);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), QSize(32, 24));
    EXPECT_EQ(plain->toImage().pixelColor(16, 12), QColor(Qt::blue));
    EXPECT_EQ(plain->toImage().pixelColor(0, 0).alpha(), 0);

    // Moved to a denser screen: a bubble of that ratio, the first one untouched.
    EXPECT_FALSE(cache.bubbleOf(blue, QSizeF(32, 24), false, 8, 2)) << "not made at this ratio yet";
    const std::optional<QPixmap> dense = made(blue, 2);
    ASSERT_TRUE(dense);
    EXPECT_EQ(dense->size(), QSize(64, 48));
    EXPECT_EQ(dense->devicePixelRatio(), 2.0);
    EXPECT_EQ(made(blue, 1)->size(), QSize(32, 24));

    // The picture arrives again with other pixels under the same address: a new bubble.
    QPixmap red = blue;
    red.fill(Qt::red);
    EXPECT_EQ(made(red, 2)->toImage().pixelColor(32, 24), QColor(Qt::red));

    for (int i = 0; i < 40; ++i) {
        QPixmap picture(50 + i, 50);
        picture.fill(Qt::green);
        ASSERT_TRUE(made(picture, 2)) << i;
        ASSERT_LE(cache.memory().bytes(), cache.memory().budget()) << i;
    }
    EXPECT_EQ(cache.memory().count(), 10);

    // Handed the run's picture memory, the bubbles count against its budget from then on.
    ChatImageMemory run;
    cache.useMemory(&run);
    EXPECT_TRUE(made(blue, 2));
    EXPECT_EQ(run.count(), 1);
}

// The page (and its delegate's cache) closed while a bubble is made: the worker ends on its own
// copies and nothing lands in the run's memory the cache no longer speaks for.
TEST(ChatBubbleCache, ACacheGoneWhileItsBubbleIsMadeLeavesTheRunsMemoryAlone)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    ChatImageMemory run;
    auto cache = std::make_unique<ChatBubbleCache>(ChatBubbleCache::kDefaultBudget, nullptr, &pool);
    cache->useMemory(&run);
    QSemaphore hold;
    pool.start([&] { hold.acquire(); });
    QPixmap picture(200, 150);
    picture.fill(Qt::darkGreen);
    EXPECT_FALSE(cache->bubbleOf(picture, QSizeF(32, 24), false, 8, 2));
    EXPECT_EQ(cache->making(), 1);
    cache.reset();
    hold.release();
    decodeDrain(pool); // under the sanitizers, a touch of the freed cache fails here
    EXPECT_EQ(run.count(), 0);
}

TEST(ChatImageMemory, TheByteBudgetHoldsAndTheLeastRecentlyDrawnGoesFirst)
{
    QPixmap tile(100, 100); // 40,000 bytes
    tile.fill(Qt::green);
    const qint64 cost = ChatImageMemory::costOf(tile);
    ASSERT_EQ(cost, 40000);
    ChatImageMemory memory(10 * cost);
    for (int i = 0; i < 500; ++i) {
        memory.insert(QString::number(i), tile);
        if (i >= 3)
            memory.find(QStringLiteral("0")); // drawn all along
        ASSERT_LE(memory.bytes(), memory.budget()) << i;
    }
    EXPECT_EQ(memory.count(), 10);
    EXPECT_LE(memory.peakBytes(), memory.budget());
    EXPECT_TRUE(memory.contains(QStringLiteral("0")));
    EXPECT_FALSE(memory.contains(QStringLiteral("1")));
    EXPECT_TRUE(memory.contains(QStringLiteral("499")));
    memory.insert(QStringLiteral("499"), tile); // the same key again is counted once
    EXPECT_EQ(memory.bytes(), 10 * cost);

    QPixmap huge(1000, 1000);
    memory.insert(QStringLiteral("huge"), huge);
    EXPECT_FALSE(memory.contains(QStringLiteral("huge")));
    EXPECT_EQ(memory.count(), 10);
}

// Counts the paint events of a widget.
class DecodePaints : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(ChatImageDecode, TheRowIsPaintedAgainWhenItsPictureIsReady)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.png"));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    DecodeFetcher fetcher;
    fetcher.files.insert(QStringLiteral("r1"), path);

    ChatRowItem row;
    row.identity = QStringLiteral("m:r1");
    row.message = shareChatMessage(decodeImageMessage(QStringLiteral("r1")));
    row.kind = ChatBodyKind::image;
    ChatRowModel model;
    model.apply({std::make_shared<const ChatRowItem>(std::move(row))});
    ChatRowDelegate delegate(ovixSnowTheme());
    delegate.setWindowHeight(800);
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    struct NoFiles : ChatFileOpenBackend
    {
        QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
        QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
    } files;
    ChatMediaRows media(fetcher, files);
    media.attach(delegate, view);
    DecodePaints paints;
    view.viewport()->installEventFilter(&paints);
    int paintsAtReady = -1;
    QObject::connect(&media.images(), &ChatImageLoader::pictureReady, [&] { paintsAtReady = paints.paints; });
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return paintsAtReady >= 0; }));
    EXPECT_TRUE(spinUntil([&] { return paints.paints > paintsAtReady; }));

    const auto frame = delegate.layoutOf(model.rowAt(0), view.viewport()->width())->picture;
    ASSERT_TRUE(frame);
    const QImage shown = view.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(frame->translated(view.visualRect(model.index(0)).topLeft()).center().toPoint()),
              QColor(Qt::red));
}

} // namespace
} // namespace orvane::test
