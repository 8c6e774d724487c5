/*
 * Checks that the tile cache ends in the failed state for a local file address and for a picture
 * with huge claimed dimensions, and that decoding scales a picture down to its tile. The cache
 * works asynchronously: image() starts a request, and state() is polled for the same address and
 * size.
 */
#include "fake_server.h"
#include "run_task.h"
#include "social/moment_tile_cache.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// A PNG header that claims 30000 x 30000 pixels.
QByteArray hugePngHeader()
{
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // In a PNG, width and height are big-endian at bytes 16 and 20, after the signature, chunk
    // length and chunk type.
    qToBigEndian<quint32>(30000, bytes.data() + 16);
    qToBigEndian<quint32>(30000, bytes.data() + 20);
    // The header's checksum over "IHDR" and its 13 bytes.
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes.at(i));
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // Without a matching checksum the header could be refused as damaged, and the test would no
    // longer show that the size is refused.
    qToBigEndian<quint32>(~crc, bytes.data() + 29);
    return bytes;
}

TEST(MomentTileCacheTest, LocalAddressesAndHugePicturesFail)
{
    FakeServer server;
    server.on(QStringLiteral("GET /huge.png"), FakeReply{200, hugePngHeader()});
    MomentTileCache cache;
    const QString local = QStringLiteral("file:///etc/passwd");
    const QString huge = server.baseUrl() + QStringLiteral("/huge.png");
    cache.image(local, QSize(100, 100));
    cache.image(huge, QSize(100, 100));
    ASSERT_TRUE(spinUntil([&] {
        return cache.state(local, QSize(100, 100)) == MomentTileCache::State::failed
               && cache.state(huge, QSize(100, 100)) == MomentTileCache::State::failed;
    }));
    EXPECT_EQ(cache.heldBytes(), 0);
    EXPECT_EQ(server.count(QStringLiteral("GET /huge.png")), 1);
}

TEST(MomentTileCacheTest, DecodesAtTheTileSize)
{
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "JPG");
    // A tile of 100 at ratio 2.0 needs 200 pixels, so 2000 x 1000 shrinks to about 400 x 200.
    const QImage tile = decodeMomentTile(bytes, momentTileDecodeSize(QSize(100, 100), 2.0));
    EXPECT_EQ(tile.height(), 200);
    EXPECT_LE(tile.width(), 420);
}

} // namespace
} // namespace orvane::test
