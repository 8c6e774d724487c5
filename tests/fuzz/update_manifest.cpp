// What the update service answers: the manifest's body, its rules, and the start a ranged
// download's "content-range" names.
#include "fuzz_target.h"

#include "update/download/update_body_transfer.h"
#include "update/update_manifest.h"
#include "update/version_policy.h"

ORVANE_FUZZ_TARGET(update_manifest, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    orvane::fuzz::Input input(data, size);
    // The header's bytes come first and are capped at 64, so that the body can take all that is
    // left.
    const QByteArray range = input.piece(64);
    const QByteArray body = input.rest();
    // Checked before the body is parsed, so it holds for inputs whose body is no JSON too. The
    // lowest answer allowed is -1.
    FUZZ_CHECK(orvane::contentRangeStart(range) >= -1);
    const std::optional<orvane::Json> document = orvane::decodeUpdateJson(body);
    if (!document)
        return 0;
    FUZZ_CHECK(document->is_object());
    const std::optional<orvane::UpdateManifest> manifest = orvane::UpdateManifest::tryParse(*document);
    if (!manifest)
        return 0;
    // An accepted manifest must keep these rules together; a size of 0 passes.
    FUZZ_CHECK(!manifest->url.isEmpty());
    FUZZ_CHECK(orvane::tryParseVersion(manifest->version).has_value());
    FUZZ_CHECK(manifest->size >= 0);
    (void)manifest->sizeLabel();
    return 0;
}
