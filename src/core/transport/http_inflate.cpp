#include "core/transport/http_inflate.h"

#include <zlib.h>

#include <limits>
#include <utility>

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

HttpInflate::Fed HttpInflate::feed(QByteArrayView in, QByteArray &out, qint64 room, qint64 most)
{
    if (broken_)
        return Fed::Broken;
    // What an earlier call held back comes first.
    QByteArray joined;
    if (!held_.isEmpty()) {
        joined = std::exchange(held_, QByteArray());
        joined.append(in.data(), in.size());
        in = joined;
    }
    if (in.isEmpty() && !draining_)
        return Fed::Unpacked;
    if (ended_ || in.size() > std::numeric_limits<int>::max()) {
        broken_ = true;
        return Fed::Broken; // bytes after the end of the stream, or more than one arrival brings
    }
    z_stream &z = stream_->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    z.avail_in = uInt(in.size());
    qint64 appended = 0;
    char buffer[kStepBytes];
    // Until the input is used up and zlib holds nothing more back (a full buffer may leave
    // output behind), or this call's share is out.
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
    } while ((z.avail_in > 0 || z.avail_out == 0) && appended < most);
    if (ended_ && z.avail_in > 0) {
        broken_ = true;
        return Fed::Broken;
    }
    // A full buffer may have left output inside zlib; input not taken waits for the next call.
    draining_ = !ended_ && z.avail_out == 0;
    if (appended >= most && z.avail_in > 0)
        held_ = in.last(qsizetype(z.avail_in)).toByteArray();
    return Fed::Unpacked;
}

} // namespace orvane
