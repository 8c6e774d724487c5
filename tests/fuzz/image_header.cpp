// The pixel size of a JPEG, PNG or GIF from its header alone: both sides at least 1, and never
// a read outside the bytes.
#include "fuzz_target.h"

#include "core/base/image_dimensions.h"

ORVANE_FUZZ_TARGET(image_header, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    if (const std::optional<orvane::ImageSize> found = orvane::imageDimensions(bytes))
        FUZZ_CHECK(found->width >= 1 && found->height >= 1);
    return 0;
}
