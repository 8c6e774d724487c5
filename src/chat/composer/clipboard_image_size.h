#pragma once

#include "core/records/chat_media.h"
#include "core/base/image_dimensions.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// The header formats the media layer knows, then BMP.
std::optional<ImageSize> desktopImagePixelSize(const QByteArray &bytes);
// The media with its width and height filled from the given sizes or the bytes, unchanged
// when it has them or they cannot be found.
ChatMedia desktopImageReadyToSend(const QByteArray &bytes, std::optional<int> height, std::optional<int> width,
                                  ChatMedia media);
// The user text for a desktop image that could not be taken.
QString desktopImageErrorText(const std::exception_ptr &error);

} // namespace orvane
