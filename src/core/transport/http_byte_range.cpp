#include "core/transport/http_byte_range.h"

#include <algorithm>
#include <optional>

namespace orvane {

namespace {

// At most 18 digits: any such number fits a qint64 with room for the arithmetic below.
constexpr qsizetype kByteRangeMaxDigits = 18;

HttpByteRange byteRangeWhole(qint64 size) { return {200, 0, size, {}}; }

HttpByteRange byteRangeUnsatisfiable(qint64 size)
{
    return {416, 0, 0, "bytes */" + QByteArray::number(size)};
}

HttpByteRange byteRangePart(qint64 first, qint64 last, qint64 size)
{
    return {206, first, last - first + 1,
            "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size)};
}

// A position of the range: empty is "not given"; anything but 1-18 digits is malformed.
std::optional<std::optional<qint64>> byteRangeNumber(const QByteArray &text)
{
    if (text.isEmpty())
        return std::optional<qint64>();
    const bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || text.size() > kByteRangeMaxDigits)
        return std::nullopt;
    return std::optional<qint64>(text.toLongLong());
}

} // namespace

HttpByteRange httpByteRange(const QByteArray &rangeHeader, qint64 size)
{
    const QByteArray text = rangeHeader.trimmed();
    const QByteArray unit = "bytes=";
    // The unit's name is case-insensitive; anything else (another unit, no header) is ignored.
    if (!text.left(unit.size()).toLower().startsWith(unit))
        return byteRangeWhole(size);
    const QByteArray spec = text.mid(unit.size());
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0 || spec.indexOf('-', dash + 1) >= 0)
        return byteRangeWhole(size); // no range, or several (a comma leaves a digit check failing)
    const auto from = byteRangeNumber(spec.left(dash));
    const auto to = byteRangeNumber(spec.mid(dash + 1));
    if (!from || !to || (!*from && !*to))
        return byteRangeWhole(size);
    if (!*from) {
        // The last n bytes.
        const qint64 suffix = **to;
        if (suffix == 0 || size == 0)
            return byteRangeUnsatisfiable(size);
        return byteRangePart(size - std::min(suffix, size), size - 1, size);
    }
    const qint64 first = **from;
    if (*to && **to < first)
        return byteRangeWhole(size); // not a valid range: ignored
    if (first >= size)
        return byteRangeUnsatisfiable(size);
    const qint64 last = *to ? std::min(**to, size - 1) : size - 1;
    return byteRangePart(first, last, size);
}

} // namespace orvane
