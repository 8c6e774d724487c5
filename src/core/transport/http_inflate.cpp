#include "core/transport/http_inflate.h"

#include <zlib.h>

namespace orvane {

struct HttpInflate::Stream
{
    z_stream z{};
    bool open = false;
};

HttpInflate::HttpInflate() : stream_(std::make_unique<Stream>())
{
    // 15 window bits, +32: the gzip or zlib header is recognised by itself.
    stream_->open = inflateInit2(&stream_->z, 15 + 32) == Z_OK;
    broken_ = !stream_->open;
}

HttpInflate::~HttpInflate()
{
    if (stream_->open)
        inflateEnd(&stream_->z);
}

bool HttpInflate::feed(const QByteArray &in, QByteArray &out)
{
    if (broken_)
        return false;
    if (in.isEmpty())
        return true;
    if (ended_)
        return false; // bytes after the end of the stream
    z_stream &z = stream_->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    char buffer[16 * 1024];
    // Until the input is used up and zlib holds nothing more back (a full buffer may leave
    // output behind).
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof(buffer);
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR)
            break; // nothing more to do without more input
        if (result != Z_OK && result != Z_STREAM_END) {
            broken_ = true;
            return false;
        }
        out.append(buffer, qsizetype(sizeof(buffer) - z.avail_out));
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
    } while (z.avail_in > 0 || z.avail_out == 0);
    if (ended_ && z.avail_in > 0) {
        broken_ = true;
        return false;
    }
    return true;
}

} // namespace orvane
