#pragma once

// Small real JPEGs whose headers are rewritten to claim what a sender could claim: another
// size, other sampling, separate scans. The pictures behind them stay tiny, so the files are
// a few hundred bytes whatever they declare; a decoder that trusts the header allocates for
// the declared picture and fills what the data lacks.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <initializer_list>

namespace orvane::test {

// A 16×16 JPEG from Qt's own writer: one grey component or three, progressive when asked.
inline QByteArray smallJpeg(bool grey, bool progressive)
{
    QImage image(16, 16, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(grey ? QColor(128, 128, 128) : QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// Where the first segment with one of the markers starts (its 0xFF), or -1.
inline qsizetype jpegSegmentAt(const QByteArray &bytes, std::initializer_list<quint8> markers)
{
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size() && quint8(bytes[pos]) == 0xFF) {
        const quint8 marker = quint8(bytes[pos + 1]);
        for (const quint8 wanted : markers)
            if (marker == wanted)
                return pos;
        const qsizetype length = (qsizetype(quint8(bytes[pos + 2])) << 8) | quint8(bytes[pos + 3]);
        pos += 2 + length;
    }
    return -1;
}

inline qsizetype jpegFrameAt(const QByteArray &bytes)
{
    return jpegSegmentAt(bytes, {0xC0, 0xC1, 0xC2});
}

// The frame header says width × height.
inline QByteArray withJpegSize(QByteArray bytes, int width, int height)
{
    const qsizetype at = jpegFrameAt(bytes);
    if (at < 0)
        return {};
    bytes[at + 5] = char(height >> 8);
    bytes[at + 6] = char(height & 0xFF);
    bytes[at + 7] = char(width >> 8);
    bytes[at + 8] = char(width & 0xFF);
    return bytes;
}

// Each component's sampling byte (0x22 for 2×2, 0x11 for 1×1), in frame order.
inline QByteArray withJpegSampling(QByteArray bytes, std::initializer_list<quint8> sampling)
{
    const qsizetype at = jpegFrameAt(bytes);
    if (at < 0)
        return {};
    qsizetype component = at + 10; // marker (2), length (2), precision, height, width, count
    for (const quint8 factors : sampling) {
        bytes[component + 1] = char(factors);
        component += 3;
    }
    return bytes;
}

// A sequential JPEG whose components come in separate scans, one after another, instead of
// the one interleaved scan Qt writes. Each scan's data is a run of zero bytes (valid codes of
// the standard tables) far shorter than the picture needs.
inline QByteArray withSeparateScans(const QByteArray &bytes)
{
    const qsizetype scan = jpegSegmentAt(bytes, {0xDA});
    if (scan < 0)
        return {};
    const int count = quint8(bytes[scan + 4]);
    QByteArray out = bytes.left(scan);
    for (int i = 0; i < count; ++i) {
        const char selector = bytes[scan + 5 + 2 * i];
        const char tables = bytes[scan + 6 + 2 * i];
        out.append("\xFF\xDA\x00\x08\x01", 5);
        out.append(selector);
        out.append(tables);
        out.append("\x00\x3F\x00", 3);
        out.append(QByteArray(64, '\0'));
    }
    out.append("\xFF\xD9", 2);
    return out;
}

// Pictures a sender can make in a few hundred bytes that a trusting decoder inflates to
// hundreds of MiB: libjpeg keeps every coefficient of a progressive picture, or of one whose
// components come in separate scans, whatever size the output is scaled to.
struct CraftedPicture
{
    const char *name;
    QByteArray bytes;
};

inline QList<CraftedPicture> refusedJpegs()
{
    return {
        // 400 MP: past the pixel limit, 800 MB of coefficients.
        {"progressive grey 20000x20000", withJpegSize(smallJpeg(true, true), 20000, 20000)},
        // 100 MP, within the pixel limit: 600 MB of coefficients in three scans.
        {"sequential 4:4:4 10000x10000 in three scans",
         withSeparateScans(withJpegSampling(withJpegSize(smallJpeg(false, false), 10000, 10000), {0x11, 0x11, 0x11}))},
        // 100 MP, within the pixel limit: 600 MB of coefficients.
        {"progressive 4:4:4 10000x10000",
         withJpegSampling(withJpegSize(smallJpeg(false, true), 10000, 10000), {0x11, 0x11, 0x11})},
    };
}

// Large pictures that decode in bounded memory.
inline QList<CraftedPicture> fineJpegs()
{
    return {
        // 72 MB of coefficients: within Qt's 128 MiB.
        {"progressive 4:2:0 6000x4000",
         withJpegSampling(withJpegSize(smallJpeg(false, true), 6000, 4000), {0x22, 0x11, 0x11})},
        // One interleaved scan: libjpeg decodes it a row of blocks at a time, scaled.
        {"single-scan 10000x10000", withJpegSize(smallJpeg(false, false), 10000, 10000)},
    };
}

} // namespace orvane::test
