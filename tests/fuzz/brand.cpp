// Brand::parseText reads a brand configuration; anything else than a brand fails with its
// declared failure, never otherwise.
#include "fuzz_target.h"

#include "core/base/brand.h"
#include "core/transport/errors.h"

ORVANE_FUZZ_TARGET(brand, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    try {
        const orvane::Brand brand =
            orvane::Brand::parseText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        (void)brand.systemSenderKeys();
        (void)orvane::BrandEndpoints::of(brand);
    } catch (const orvane::Failure &) {
    }
    return 0;
}
