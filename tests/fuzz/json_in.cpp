// parseJsonIn, the one reader of outside JSON: it accepts what nlohmann's own parser accepts,
// with the same value, up to 256 levels of nesting, and nothing deeper.
#include "fuzz_target.h"

#include "core/base/json_in.h"

#include <string_view>

namespace {

// The deepest nesting of a text's arrays and objects, brackets inside strings aside.
int jsonTextDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

ORVANE_FUZZ_TARGET(json_in, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<orvane::Json> ours = orvane::parseJsonIn(text);
    const orvane::Json theirs = orvane::Json::parse(text, nullptr, false);
    if (theirs.is_discarded()) {
        FUZZ_CHECK(!ours);
        return 0;
    }
    if (jsonTextDepth(text) > orvane::kJsonInMaxDepth) {
        FUZZ_CHECK(!ours);
        return 0;
    }
    FUZZ_CHECK(ours);
    FUZZ_CHECK(*ours == theirs);
    return 0;
}
