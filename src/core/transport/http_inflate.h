#pragma once

#include <QByteArray>
#include <memory>

namespace orvane {

// Unpacks a gzip or zlib ("deflate") body as it arrives. A body counts only when its stream
// ended: a compressed body cut short is not whole even when its framing said it was.
class HttpInflate
{
public:
    HttpInflate();
    ~HttpInflate();
    HttpInflate(const HttpInflate &) = delete;
    HttpInflate &operator=(const HttpInflate &) = delete;

    // Appends what the bytes unpack to; false when they are not such a stream.
    bool feed(const QByteArray &in, QByteArray &out);
    bool ended() const { return ended_; }

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool ended_ = false;
    bool broken_ = false;
};

} // namespace orvane
