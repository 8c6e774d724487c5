#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <optional>

namespace orvane {

// An image's pixel size; both sides at least 1.
struct ImageSize
{
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize &) const = default;
};

// The pixel size from the header of a JPEG, PNG or GIF, without decoding the image. Reads
// only header bytes inside the data: truncated or crafted input gives none, never a read
// past the end.
std::optional<ImageSize> imageDimensions(QByteArrayView bytes);

// imageDimensions for inputs of any size without stalling the UI thread: up to 256 KiB in
// place; larger inputs are tried on their first 256 KiB, and only when that finds nothing
// is the whole input measured, in a background worker above 1 MiB.
QCoro::Task<std::optional<ImageSize>> imageDimensionsOffMain(QByteArray bytes);

} // namespace orvane
