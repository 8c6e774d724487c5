// A picture from outside through the one bounded reader, then the QR reader over what it
// decoded. The first bytes steer: whether the size they carry is written into the picture's
// JPEG frame header or PNG header (its checksum fixed, so the mutations reach the decoder),
// the box it is decoded into and how it meets it. Nothing decodes whose header needs memory
// past the limit: a picture that comes out declares at most the pixels a decode may take, and
// a JPEG that libjpeg keeps whole has a coefficient buffer within the allocation limit.
#include "fuzz_target.h"

#include "core/base/image_dimensions.h"
#include "media/pictures/bounded_picture.h"
#include "media/pictures/jpeg_decode_cost.h"
#include "qr/qr_scan_reader.h"

#include <QImageReader>
#include <QtEndian>

namespace {

void writeJpegSize(QByteArray &bytes, quint16 width, quint16 height)
{
    qsizetype pos = 2;
    while (pos + 9 <= bytes.size() && quint8(bytes[pos]) == 0xFF) {
        const quint8 marker = quint8(bytes[pos + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            qToBigEndian(height, bytes.data() + pos + 5);
            qToBigEndian(width, bytes.data() + pos + 7);
            return;
        }
        pos += 2 + qFromBigEndian<quint16>(bytes.constData() + pos + 2);
    }
}

quint32 pngCrc(const char *bytes, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void writePngSize(QByteArray &bytes, quint32 width, quint32 height)
{
    // Signature (8), IHDR length (4), "IHDR", width, height, 5 more bytes, then its CRC.
    if (bytes.size() < 33 || bytes.mid(12, 4) != "IHDR")
        return;
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    qToBigEndian(pngCrc(bytes.constData() + 12, 17), bytes.data() + 29);
}

} // namespace

ORVANE_FUZZ_TARGET(picture_decode, orvane::fuzz::App::Gui)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    const uint8_t steer = input.byte();
    const quint16 width = quint16(input.below(65536));
    const quint16 height = quint16(input.below(65536));
    const int side = 32 + int(input.below(64)) * 8;
    QByteArray bytes = input.rest();
    if (steer & 1) {
        writeJpegSize(bytes, width, height);
        writePngSize(bytes, width, height);
    }
    const orvane::media::ScaledFit fit = steer & 2 ? orvane::media::ScaledFit::Cover : orvane::media::ScaledFit::Inside;
    const QImage image = orvane::media::decodeImageScaled(bytes, QSize(side, side), fit);
    if (image.isNull())
        return 0;

    // What the header declares, read by the header reader apart from Qt's.
    if (const std::optional<orvane::ImageSize> declared = orvane::imageDimensions(bytes))
        FUZZ_CHECK(qint64(declared->width) * declared->height <= orvane::media::kImageDecodeMaxPixels);
    if (const std::optional<orvane::media::JpegFrame> frame = orvane::media::readJpegFrame(bytes)) {
        const qint64 budget = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        FUZZ_CHECK(orvane::media::jpegDecodesInOnePass(*frame) || orvane::media::jpegCoefficientBytes(*frame) <= budget);
    }
    if (fit == orvane::media::ScaledFit::Inside)
        FUZZ_CHECK(image.width() <= side && image.height() <= side);
    (void)orvane::readQrTexts(image);
    return 0;
}
