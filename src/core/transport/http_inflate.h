#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <limits>
#include <memory>

namespace orvane {

// Unpacks a gzip or zlib ("deflate") body as it arrives. A body counts only when its stream
// ended: a compressed body cut short is not whole even when its framing said it was.
class HttpInflate
{
public:
    enum class Fed {
        Unpacked, // all of `in` was taken
        Broken,   // not such a stream, or bytes after its end
        PastRoom, // unpacking stopped once the output grew past the room given
    };

    // One unpacking step's output: a body past its room is found at most this far beyond it.
    static constexpr qsizetype kStepBytes = 16 * 1024;

    HttpInflate();
    ~HttpInflate();
    HttpInflate(const HttpInflate &) = delete;
    HttpInflate &operator=(const HttpInflate &) = delete;

    // Appends what the bytes unpack to, stopping as soon as more than `room` bytes were
    // appended: a few hundred kilobytes can unpack to gigabytes, so nothing waits for the whole
    // arrival to be unpacked before its size is judged. After Broken or PastRoom the stream
    // takes nothing more.
    // With `most`, a call appends about that much at most and holds the rest of the input back
    // (pending()): the next call, with or without more input, goes on where it stopped, so a
    // reader can hand out each step before the next is unpacked.
    Fed feed(QByteArrayView in, QByteArray &out, qint64 room = std::numeric_limits<qint64>::max(),
             qint64 most = std::numeric_limits<qint64>::max());
    bool ended() const { return ended_; }
    // Input held back by a call that reached its `most`.
    bool pending() const { return !held_.isEmpty() || draining_; }

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    QByteArray held_;
    bool draining_ = false;
    bool ended_ = false;
    bool broken_ = false;
};

} // namespace orvane
