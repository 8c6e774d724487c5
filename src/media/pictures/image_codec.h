#pragma once

#include "core/base/image_dimensions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <optional>

namespace orvane::media {

// The pixel size of a Windows bitmap from its header (core and info headers), or none.
std::optional<ImageSize> bmpPixelSize(QByteArrayView bytes);

// Header readers first, then the bitmap header, then the bounded reader's header (in a worker
// above 1 MiB). Fails with StateError "图片无效" when nothing can read a positive size.
QCoro::Task<ImageSize> decodeImageSize(QByteArray bytes);

// What the PNG encoder handed back: a PNG at the wanted size, or, when every encoder failed
// on an input that already fits the compressed limit, the input itself.
struct EncodedImage
{
    QByteArray bytes;
    bool isPng = true;
};

// Re-encodes an image as PNG scaled down to at most width × height (never up). Above 1 MiB
// in a worker; fails with the compressed-limit text when nothing could encode it and the
// input does not fit 5 MiB either.
QCoro::Task<EncodedImage> encodePngOffMain(QByteArray bytes, int width, int height);

// The decoders and encoders themselves, for any thread. Each throws StateError with its
// user text ("图片无效", "无法编码图片"). Both encoders decode through BoundedPicture at the
// target size (never the whole picture first): a picture too large to decode fails on its own.
ImageSize decodeImageSizeEntry(const QByteArray &bytes);
QByteArray encodePngEntry(const QByteArray &bytes, int width, int height);
// The same decode with smooth shrinking where the codec cannot scale; empty when the image
// cannot be decoded.
QByteArray encodeChatPngScaled(const QByteArray &bytes, int width, int height);

} // namespace orvane::media
