#pragma once

#include "core/base/image_dimensions.h"
#include "media/pictures/image_codec.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::media {

class HostChannel;

inline constexpr int kImageLongEdge = 2560;
inline constexpr int kCompressRounds = 12;

// The image file to upload.
struct CompressedImage
{
    QByteArray bytes;
    int width = 0;
    int height = 0;
    QString ext;  // without the dot
    QString name; // with that extension
};

struct CompressPlan
{
    int width = 0;
    int height = 0;
    bool keepOriginal = false; // fits 5 MiB and the long-edge cap already
};

// Scales the size down so its long edge is at most `longEdge`; (1, 1) for a missing side.
ImageSize fitLongEdge(int width, int height, int longEdge = kImageLongEdge);
CompressPlan compressPlan(int width, int height, qint64 byteSize);

// The PNG encoder the fallback rounds use; tests hand in their own.
class PngEncoder
{
public:
    virtual ~PngEncoder() = default;
    virtual QCoro::Task<EncodedImage> encode(QByteArray bytes, int width, int height) = 0;
};

PngEncoder &defaultPngEncoder(); // encodePngOffMain

// Makes an outgoing picture fit 5 MiB and a 2,560 pixel long edge: unchanged when the user
// sends the original or it already fits; else the native compressor; without one, PNG at
// shrinking sizes for up to 12 rounds. Fails with StateError carrying the user text.
QCoro::Task<CompressedImage> compressChatImage(QByteArray bytes, QString name, bool original,
                                               HostChannel &photo, PngEncoder &encoder);
QCoro::Task<CompressedImage> compressChatImage(QByteArray bytes, QString name, bool original);

} // namespace orvane::media
