#include "core/transport/http_inflate.h"

#include <zlib.h>

#include <algorithm>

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

HttpInflate::Fed HttpInflate::feed(QByteArrayView in, QByteArray &out, qint64 room)
{
    if (broken_)
        return Fed::Broken;
    if (in.isEmpty())
        return Fed::Unpacked;
    if (ended_) {
        broken_ = true;
        return Fed::Broken; // bytes after the end of the stream
    }
    z_stream &z = stream_->z;
    qint64 appended = 0;
    char buffer[kStepBytes];
    // zlib takes at most 4 GiB at a time.
    while (!in.isEmpty()) {
        const qsizetype part = std::min<qsizetype>(in.size(), std::numeric_limits<uInt>::max());
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        z.avail_in = uInt(part);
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
                return Fed::Broken;
            }
            const qsizetype produced = qsizetype(sizeof(buffer) - z.avail_out);
            out.append(buffer, produced);
            appended += produced;
            if (appended > room) {
                broken_ = true;
                return Fed::PastRoom;
            }
            if (result == Z_STREAM_END) {
                ended_ = true;
                break;
            }
        } while (z.avail_in > 0 || z.avail_out == 0);
        const qsizetype used = part - qsizetype(z.avail_in);
        in = in.sliced(used);
        if (ended_ && !in.isEmpty()) {
            broken_ = true;
            return Fed::Broken;
        }
        if (used == 0)
            break; // no progress: zlib waits for more input
    }
    return Fed::Unpacked;
}

} // namespace orvane
