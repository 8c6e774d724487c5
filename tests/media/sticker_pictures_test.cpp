// The sticker picture source: which addresses it may fetch, how a picture lands (the IM SDK's
// storage first, then HTTP), and what it refuses to hand back or decode.
#include "core/transport/errors.h"
#include "fake_server.h"
#include "manual_time.h"
#include "media/files/chat_file_cache.h"
#include "media/pictures/sticker_pictures.h"
#include "media_fakes.h"
#include "run_task.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::media {
namespace {

QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small real JPEG whose frame header claims another size.
QByteArray jpegClaiming(QSize claimed)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(frame, 0);
    jpeg[frame + 5] = char(claimed.height() >> 8);
    jpeg[frame + 6] = char(claimed.height() & 0xFF);
    jpeg[frame + 7] = char(claimed.width() >> 8);
    jpeg[frame + 8] = char(claimed.width() & 0xFF);
    return jpeg;
}

class StickerPicturesTest : public ::testing::Test
{
protected:
    StickerPicturesTest()
    {
        ChatFileServices services;
        services.photo = &host;
        services.storage = &storage;
        services.timers = &time;
        services.root = root.path();
        services.testHarness = false;
        files = std::make_unique<ChatFileCache>(services);
        source = std::make_unique<StickerPictureSource>(*files);
    }

    // The user text the bytes call failed with; empty when it answered.
    QString bytesFailure(const QString &url)
    {
        try {
            test::runTask(source->bytes(url));
        } catch (const StateError &error) {
            return error.message();
        } catch (const std::exception &error) {
            return QStringLiteral("other: ") + QString::fromUtf8(error.what());
        }
        return {};
    }

    QTemporaryDir root;
    test::FakeServer server;
    test::ManualTime time;
    fakes::ScriptedHostChannel host;
    fakes::ScriptedStorage storage;
    std::unique_ptr<ChatFileCache> files;
    std::unique_ptr<StickerPictureSource> source;
};

// Only http and https with a host are ever asked for: neither the IM SDK nor any server hears
// of the others, and nothing lands in the cache.
TEST_F(StickerPicturesTest, OnlyHttpAddressesWithAHostAreFetched)
{
    struct Case
    {
        QString url;
        bool fetchable;
    };
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:9/sticker/0123/s.png"), true},
        {QStringLiteral("HTTPS://cdn.example.test/s.png"), true},
        {QStringLiteral("  https://cdn.example.test/a%20b.png  "), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {server.baseUrl().replace(QStringLiteral("http:"), QStringLiteral("ftp:")) + QStringLiteral("/s.png"), false},
        {QStringLiteral("data:image/png;base64,iVBORw0KGgo="), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("/sticker/0123/s.png"), false},
        {QStringLiteral("http:///s.png"), false},
        {QStringLiteral("https://"), false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(stickerUrlFetchable(c.url), c.fetchable);
        if (c.fetchable)
            continue;
        EXPECT_EQ(bytesFailure(c.url), kStickerUrlInvalidText);
        EXPECT_TRUE(test::runTask(source->picture(c.url, QSize(88, 88))).isNull());
    }
    EXPECT_TRUE(storage.calls.isEmpty()) << storage.calls.join(' ').toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QDir(root.filePath(QStringLiteral("orvane_chat_files"))).exists());
}

// A stored sticker comes through the IM SDK's storage (which carries the transfer token), is
// decoded to fit the box, and is read from the cache the next time.
TEST_F(StickerPicturesTest, AStoredPictureLandsThroughTheSdkOnceAndIsDecodedToFitTheBox)
{
    const QByteArray png = pngOf(QSize(1000, 500), Qt::blue);
    storage.writes = png;
    const QString url = QStringLiteral("http://127.0.0.1:9/sticker/0123abcd/cat.png");

    EXPECT_EQ(test::runTask(source->bytes(url)), png);
    const QImage shown = test::runTask(source->picture(url, QSize(256, 256)));
    EXPECT_EQ(shown.size(), QSize(256, 128));
    const QImage small = test::runTask(source->picture(url, QSize(88, 88)));
    EXPECT_EQ(small.size(), QSize(88, 44));
    EXPECT_EQ(storage.calls, QStringList{url}) << "landed once, then read from the cache";
    EXPECT_TRUE(server.requests().isEmpty());
}

// A host the IM SDK does not serve (a public address) is read over plain HTTP.
TEST_F(StickerPicturesTest, APictureTheSdkCannotHaveComesOverHttp)
{
    storage.code = 404;
    const QByteArray png = pngOf(QSize(64, 64), Qt::red);
    server.on(QStringLiteral("GET /cdn/dog.png"), test::FakeReply{200, png});
    const QString url = server.baseUrl() + QStringLiteral("/cdn/dog.png");

    const QImage shown = test::runTask(source->picture(url, QSize(88, 88)));
    EXPECT_EQ(shown.size(), QSize(64, 64)) << "never scaled up";
    EXPECT_EQ(storage.calls, QStringList{url});
    ASSERT_EQ(server.requests().size(), 1);
}

// What is landed but must not be handed on or decoded: too large, not a picture, a header
// that claims more pixels than the reader takes; and what cannot be landed at all.
TEST_F(StickerPicturesTest, PicturesOutsideTheBoundsAreNeitherHandedOnNorDecoded)
{
    struct Case
    {
        const char *what;
        QByteArray stored; // null: nothing is stored, the HTTP fallback answers 404
        bool bytesFail;
    };
    QByteArray overLimit = pngOf(QSize(8, 8), Qt::green);
    overLimit.append(QByteArray(kStickerPictureMaxBytes + 1 - overLimit.size(), '\0'));
    const Case cases[] = {
        {"one byte past the limit", overLimit, true},
        {"not a picture", QByteArray("GIF89a but not really"), false},
        {"claims 9000 x 9000", jpegClaiming(QSize(9000, 9000)), false},
        {"not stored anywhere", QByteArray(), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        storage.writes = c.stored;
        storage.code = c.stored.isNull() ? 404 : 200;
        const QString url = server.baseUrl() + QStringLiteral("/sticker/%1/s.png").arg(++n);
        EXPECT_EQ(bytesFailure(url), c.bytesFail ? kStickerDownloadFailedText : QString());
        EXPECT_TRUE(test::runTask(source->picture(url, QSize(256, 256))).isNull());
    }
}

} // namespace
} // namespace orvane::media
