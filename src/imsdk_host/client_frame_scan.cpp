/*
 * Walks a client's byte stream frame by frame, across chunk borders, to find the first head
 * without a mask. Head bytes gather in head_; once the head is whole, its length goes to
 * payloadLeft_ and that many bytes are skipped.
 */
#include "imsdk_host/client_frame_scan.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr quint8 kFrameMaskBit = 0x80;

qsizetype frameHeadSize(quint8 second)
{
    const quint8 length = second & 0x7f;
    // A length of 126 makes the head 2 + 2 + 4 = 8 bytes, 127 makes it 14.
    const qsizetype extended = length == 126 ? 2 : length == 127 ? 8 : 0;
    return 2 + extended + 4; // a sound client frame always carries its 4-byte key
}

quint64 framePayloadLength(const QByteArray &head)
{
    const quint8 length = quint8(head[1]) & 0x7f;
    if (length < 126)
        return length;
    const int bytes = length == 126 ? 2 : 8;
    quint64 value = 0;
    // The highest byte comes first: 0x01 0x00 gives 256.
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(head[2 + i]);
    return value;
}

} // namespace

qsizetype ClientFrameScan::take(QByteArrayView bytes)
{
    if (!sound_)
        return 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (payloadLeft_ > 0) {
            const quint64 skip = std::min<quint64>(payloadLeft_, quint64(bytes.size() - at));
            payloadLeft_ -= skip;
            at += qsizetype(skip);
            continue;
        }
        head_.append(bytes[at++]);
        // Checked at the second byte, before the head size, which counts on a key.
        if (head_.size() == 2 && !(quint8(head_[1]) & kFrameMaskBit)) {
            sound_ = false;
            return std::max<qsizetype>(0, at - 2); // the head's first byte may have gone already
        }
        if (head_.size() >= 2 && head_.size() == frameHeadSize(quint8(head_[1]))) {
            payloadLeft_ = framePayloadLength(head_);
            head_.clear();
        }
    }
    return at;
}

} // namespace orvane
