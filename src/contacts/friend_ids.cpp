/*
 * Reads a friend-request id out of a JSON number by trying its unsigned, signed and floating forms
 * in turn, and gives none for zero, negatives, fractions and non-numbers.
 */
#include "contacts/friend_ids.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane {

std::optional<qint64> friendIdOfJson(const Json &value)
{
    // Must come before the signed test, which also accepts unsigned values: 2^63 read as int64
    // would turn negative.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        if (whole == 0 || whole > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(whole);
    }
    if (value.is_number_integer()) {
        const auto whole = value.get<std::int64_t>();
        return whole > 0 ? std::optional<qint64>(whole) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first double beyond the range; every whole double below it fits.
        if (!std::isfinite(number) || number < 1 || std::floor(number) != number || number >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(number);
    }
    return std::nullopt;
}

} // namespace orvane
