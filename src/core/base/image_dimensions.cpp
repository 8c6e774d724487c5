/*
 * Finds the pixel size of a JPEG, PNG or GIF from header bytes. imageDimensions() tries one parser
 * per format, and each turns away data without its own signature. imageDimensionsOffMain() decides
 * how much to read and where: small input is measured in place, larger input by a prefix first,
 * and only when that finds nothing is the whole input read, on a worker thread if it is large.
 */
#include "core/base/image_dimensions.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>

namespace orvane {
namespace {

constexpr qsizetype kImageInPlaceBytes = 262144;     // 256 KiB
constexpr qsizetype kImageWorkerAboveBytes = 1048576; // 1 MiB

// Callers check the bounds first. The cast keeps bytes above 0x7F from becoming negative where
// char is signed.
quint8 imageByte(QByteArrayView b, qsizetype at)
{
    return static_cast<quint8>(b[at]);
}

quint32 imageBigEndian16(QByteArrayView b, qsizetype at)
{
    return (quint32(imageByte(b, at)) << 8) | imageByte(b, at + 1);
}

quint32 imageBigEndian32(QByteArrayView b, qsizetype at)
{
    return (imageBigEndian16(b, at) << 16) | imageBigEndian16(b, at + 2);
}

bool jpegIsStartOfFrame(quint8 marker)
{
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<ImageSize> jpegDimensions(QByteArrayView b)
{
    if (b.size() < 3 || imageByte(b, 0) != 0xFF || imageByte(b, 1) != 0xD8 || imageByte(b, 2) != 0xFF)
        return std::nullopt;
    // Index 2 is the FF already checked above, the start of the first marker after FF D8.
    qsizetype pos = 2;
    while (pos < b.size()) {
        if (imageByte(b, pos) != 0xFF)
            return std::nullopt;
        while (pos < b.size() && imageByte(b, pos) == 0xFF)
            ++pos; // fill bytes
        if (pos >= b.size())
            return std::nullopt;
        const quint8 marker = imageByte(b, pos);
        ++pos;
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame header
            return std::nullopt;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // stands alone, no length
        if (pos + 2 > b.size())
            return std::nullopt;
        // The length counts its own two bytes, so adding it to pos lands on the next marker: after
        // FF D8 FF E0, pos is 4, and a length of 16 leads to 20. A length below 2 could not even
        // cover itself.
        const qsizetype length = imageBigEndian16(b, pos);
        if (length < 2 || pos + length > b.size())
            return std::nullopt;
        // With at least 7 bytes known to lie inside the data, the reads up to pos + 6 need no
        // check of their own.
        if (jpegIsStartOfFrame(marker) && length >= 7) {
            // length (2), precision (1), height (2), width (2)
            const int height = int(imageBigEndian16(b, pos + 3));
            const int width = int(imageBigEndian16(b, pos + 5));
            if (width < 1 || height < 1)
                return std::nullopt;
            return ImageSize{width, height};
        }
        pos += length;
    }
    return std::nullopt;
}

std::optional<ImageSize> pngDimensions(QByteArrayView b)
{
    // 24 bytes cover the signature (8), the first chunk's length and type (4 each), and the width
    // and height that open its data.
    if (b.size() < 24 || imageByte(b, 0) != 0x89 || imageByte(b, 1) != 0x50 || imageByte(b, 2) != 0x4E
        || imageByte(b, 3) != 0x47)
        return std::nullopt;
    const quint32 width = imageBigEndian32(b, 16);
    const quint32 height = imageBigEndian32(b, 20);
    // PNG limits both sides to 2^31 - 1; a larger value is not a PNG size.
    constexpr quint32 kMax = quint32(std::numeric_limits<qint32>::max());
    if (width == 0 || height == 0 || width > kMax || height > kMax)
        return std::nullopt;
    return ImageSize{int(width), int(height)};
}

std::optional<ImageSize> gifDimensions(QByteArrayView b)
{
    if (b.size() < 10 || b[0] != 'G' || b[1] != 'I' || b[2] != 'F')
        return std::nullopt;
    // GIF stores the low byte first, unlike the other two formats: 40 01 is 320.
    const int width = imageByte(b, 6) | (imageByte(b, 7) << 8);
    const int height = imageByte(b, 8) | (imageByte(b, 9) << 8);
    if (width == 0 || height == 0)
        return std::nullopt;
    return ImageSize{width, height};
}

std::optional<ImageSize> imageDimensionsOf(const QByteArray &bytes)
{
    return imageDimensions(bytes);
}

// Started outside the coroutine: the worker gets its own reference to the implicitly
// shared bytes, which nobody writes.
QFuture<std::optional<ImageSize>> imageDimensionsInWorker(const QByteArray &bytes)
{
    return QtConcurrent::run(&imageDimensionsOf, bytes);
}

} // namespace

std::optional<ImageSize> imageDimensions(QByteArrayView bytes)
{
    if (auto size = jpegDimensions(bytes))
        return size;
    if (auto size = pngDimensions(bytes))
        return size;
    return gifDimensions(bytes);
}

// The bytes are taken by value so that the coroutine owns them while it waits for the worker.
QCoro::Task<std::optional<ImageSize>> imageDimensionsOffMain(QByteArray bytes)
{
    if (bytes.isEmpty())
        co_return std::nullopt;
    if (bytes.size() <= kImageInPlaceBytes)
        co_return imageDimensions(bytes);
    // Most headers lie at the very start: try a prefix before touching the whole input.
    if (auto size = imageDimensions(QByteArrayView(bytes).first(kImageInPlaceBytes)))
        co_return size;
    // Input gets here when its prefix gave no size, for example a JPEG with long metadata ahead of
    // its frame header.
    if (bytes.size() <= kImageWorkerAboveBytes)
        co_return imageDimensions(bytes);
    co_return co_await imageDimensionsInWorker(bytes);
}

} // namespace orvane
