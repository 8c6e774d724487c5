/*
 * Estimates from a JPEG's leading bytes how much memory its coefficients take when the whole
 * picture has to be buffered. readJpegFrame walks the marker segments up to the first scan and
 * fills a JpegFrame with the size, the sampling factors and the number of components in that scan.
 * The other two functions work on that frame alone: jpegDecodesInOnePass tells whether one scan
 * carries everything, and jpegCoefficientBytes computes the buffer size. No pixel data is decoded.
 */
#include "media/pictures/jpeg_decode_cost.h"

#include <algorithm>

namespace orvane::media {
namespace {

// char may be signed, so without the cast a byte such as 0xFF could compare as -1.
quint8 jpegCostByte(QByteArrayView b, qsizetype at) { return static_cast<quint8>(b[at]); }

// JPEG stores numbers high byte first: 0x0B 0x40 is 2880. The caller must make sure that both
// bytes exist.
int jpegCostBig16(QByteArrayView b, qsizetype at) { return (int(jpegCostByte(b, at)) << 8) | jpegCostByte(b, at + 1); }

bool jpegCostIsFrameMarker(quint8 marker)
{
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Reads a frame header's payload (after its length); false when it is malformed.
bool jpegCostReadFrame(QByteArrayView payload, JpegFrame &frame)
{
    if (payload.size() < 6)
        return false;
    const int height = jpegCostBig16(payload, 1);
    const int width = jpegCostBig16(payload, 3);
    const int count = jpegCostByte(payload, 5);
    // Three bytes follow per component, so three components need a payload of at least 15 bytes.
    if (count < 1 || payload.size() < 6 + 3 * qsizetype(count))
        return false;
    frame.size = QSize(width, height);
    frame.components.clear();
    for (int i = 0; i < count; ++i) {
        // The second of the three bytes packs both factors: 0x22 means 2 across and 2 down.
        const quint8 sampling = jpegCostByte(payload, 6 + 3 * i + 1);
        const int horizontal = sampling >> 4;
        const int vertical = sampling & 0x0F;
        // jpegCoefficientBytes divides by these factors, so a zero must not get through.
        if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4)
            return false;
        frame.components.push_back({horizontal, vertical});
    }
    return true;
}

// Rounds up, for a non-negative `a` and a positive `b`: 17 over 8 gives 3.
qint64 jpegCostCeilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

} // namespace

std::optional<JpegFrame> readJpegFrame(QByteArrayView head)
{
    const QByteArrayView b = head.first(std::min(head.size(), kJpegHeadBytes));
    if (b.size() < 3 || jpegCostByte(b, 0) != 0xFF || jpegCostByte(b, 1) != 0xD8)
        return std::nullopt;
    std::optional<JpegFrame> frame;
    qsizetype pos = 2;
    while (pos < b.size()) {
        if (jpegCostByte(b, pos) != 0xFF)
            return frame; // not a marker where one belongs: stop with what was read
        while (pos < b.size() && jpegCostByte(b, pos) == 0xFF)
            ++pos; // fill bytes
        if (pos >= b.size())
            return frame;
        const quint8 marker = jpegCostByte(b, pos);
        ++pos;
        if (marker == 0xD9)
            return frame;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // stands alone, no length
        if (pos + 2 > b.size())
            return frame;
        const qsizetype length = jpegCostBig16(b, pos);
        // The length counts its own two bytes, hence the minimum of 2 and the payload of length -
        // 2. A segment that runs past the head ends the walk with whatever frame was found before
        // it.
        if (length < 2 || pos + length > b.size())
            return frame;
        const QByteArrayView payload = b.sliced(pos + 2, length - 2);
        if (jpegCostIsFrameMarker(marker) && !frame) {
            JpegFrame read;
            read.kind = marker;
            // A malformed frame header gives no result at all, unlike a head that is merely cut
            // short. Later frame headers are ignored once one has been read.
            if (!jpegCostReadFrame(payload, read))
                return std::nullopt;
            frame = std::move(read);
        } else if (marker == 0xDA) {
            if (frame && !payload.isEmpty())
                frame->firstScanComponents = jpegCostByte(payload, 0);
            return frame; // entropy-coded data follows; the first scan is all that matters
        }
        // `pos` still points at the length field, so adding the length lands on the next marker.
        pos += length;
    }
    return frame;
}

bool jpegDecodesInOnePass(const JpegFrame &frame)
{
    const bool sequential = frame.kind == 0xC0 || frame.kind == 0xC1;
    // Progressive frames spread coefficients over several scans. A sequential one can do so too:
    // three components with only one in the first scan is not one pass.
    return sequential && frame.firstScanComponents == int(frame.components.size());
}

// For 100×100 with factors 2×2, 1×1 and 1×1, the first component needs 13 blocks a side, rounded
// up to 14, and the others 7. At 64 coefficients of 2 bytes that is 25088 + 6272 + 6272 = 37632
// bytes.
qint64 jpegCoefficientBytes(const JpegFrame &frame)
{
    if (frame.components.empty())
        return 0;
    int maxHorizontal = 1;
    int maxVertical = 1;
    for (const JpegFrame::Component &component : frame.components) {
        maxHorizontal = std::max(maxHorizontal, component.horizontal);
        maxVertical = std::max(maxVertical, component.vertical);
    }
    const qint64 width = std::max(0, frame.size.width());
    const qint64 height = std::max(0, frame.size.height());
    qint64 total = 0;
    for (const JpegFrame::Component &component : frame.components) {
        // libjpeg: blocks of 8x8 at the component's sampling, rounded up to whole sampling units.
        const qint64 across = jpegCostCeilDiv(jpegCostCeilDiv(width * component.horizontal, qint64(maxHorizontal) * 8),
                                              component.horizontal) * component.horizontal;
        const qint64 down = jpegCostCeilDiv(jpegCostCeilDiv(height * component.vertical, qint64(maxVertical) * 8),
                                            component.vertical) * component.vertical;
        total += across * down * 64 * 2;
    }
    return total;
}

} // namespace orvane::media
