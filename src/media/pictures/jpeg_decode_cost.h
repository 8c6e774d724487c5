#pragma once

#include <QByteArrayView>
#include <QSize>
#include <optional>
#include <vector>

namespace orvane::media {

// How many bytes of a JPEG are looked at to learn what decoding it would keep in memory.
inline constexpr qsizetype kJpegHeadBytes = 256 * 1024;

// What a JPEG's header says about the decoder's work: its frame (kind, size, components with
// their sampling) and how many components its first scan carries.
struct JpegFrame
{
    struct Component
    {
        int horizontal = 1;
        int vertical = 1;
    };
    // The start-of-frame marker's low byte: 0xC0 baseline, 0xC1 extended, 0xC2 progressive, …
    int kind = 0;
    QSize size;
    std::vector<Component> components;
    // Components in the first scan; 0 when no scan starts within the bytes read.
    int firstScanComponents = 0;
};

// The frame of a JPEG from its first bytes (at most kJpegHeadBytes of them are read); none when
// the bytes are not a JPEG or no frame header lies inside them. Never reads past the end.
std::optional<JpegFrame> readJpegFrame(QByteArrayView head);

// Whether libjpeg decodes the frame in one pass: a sequential frame whose first scan carries
// every component. Any other (progressive, separate scans, arithmetic, lossless, hierarchical,
// no scan in sight) keeps the coefficients of the whole picture until the last scan.
bool jpegDecodesInOnePass(const JpegFrame &frame);

// The bytes of that whole-picture coefficient buffer: 2 bytes a sample of every component at
// its own sampling, in whole blocks as libjpeg allocates them.
qint64 jpegCoefficientBytes(const JpegFrame &frame);

} // namespace orvane::media
