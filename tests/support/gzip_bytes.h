#pragma once

// gzip streams made on the spot for replies that arrive compressed, without ever holding what
// they unpack to.

#include <QByteArray>
#include <algorithm>
#include <zlib.h>

namespace orvane::test {

// `count` times the byte `fill`, gzip-packed. Run-length packing reaches deflate's best ratio
// for one repeated byte (about 1000:1) in a fraction of the time of its best level.
inline QByteArray gzipRepeated(char fill, qint64 count)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_RLE);
    const QByteArray block(1 << 20, fill);
    QByteArray out;
    char buffer[64 * 1024];
    qint64 left = count;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 part = std::min<qint64>(left, block.size());
        left -= part;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        z.avail_in = uInt(part);
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof(buffer);
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof(buffer) - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// The bytes gzip-packed at a fast level.
inline QByteArray gzipOf(const QByteArray &plain)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace orvane::test
