/*
 * Looks up values in an attachment's raw JSON by lists of alternative keys. rawAttachmentMap
 * decodes the text, and rawString and rawPositive then search the result, passing over values they
 * cannot use. An absent map gives none, so callers can hand on a failed decoding unchecked.
 */
#include "im/read/nim_message_mapping_raw.h"

#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "imsdk/nim_attachment.h"

namespace orvane::nim_raw {

// Letting only objects through means that the readers can look up keys without testing the shape
// again.
std::optional<Json> rawAttachmentMap(const NimAttachment &attachment)
{
    if (attachment.raw.trimmed().isEmpty())
        return std::nullopt;
    std::optional<Json> decoded = parseJsonIn(attachment.raw);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    return decoded;
}

std::optional<QString> rawString(const std::optional<Json> &raw, std::initializer_list<const char *> keys)
{
    if (!raw)
        return std::nullopt;
    // Key order is priority, but a blank or non-text value does not end the search: {"url": " "}
    // moves on to the next key.
    for (const char *key : keys) {
        const auto found = raw->find(key);
        if (found == raw->end() || !found->is_string())
            continue;
        const QString text = jsonText(*found).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<qint64> rawPositive(const std::optional<Json> &raw, std::initializer_list<const char *> keys)
{
    if (!raw)
        return std::nullopt;
    for (const char *key : keys) {
        const auto found = raw->find(key);
        if (found == raw->end())
            continue;
        if (found->is_number()) {
            if (found->is_number_float() && !(found->get<double>() > 0))
                continue; // also NaN
            // An integer 0 moves on to the next key, while a fraction such as 0.4 ends the search
            // with 0. Callers must therefore be ready for 0 despite the positive check.
            const qint64 whole = jsonInteger(*found).value_or(0);
            if (found->is_number_float() || whole > 0)
                return whole; // a fraction below 1 gives 0
            continue;
        }
        if (found->is_string()) {
            bool ok = false;
            // The whole text has to be an integer: "12" gives 12, while "12.5" and "12px" are
            // passed over.
            const qint64 parsed = jsonText(*found).trimmed().toLongLong(&ok, 10);
            if (ok && parsed > 0)
                return parsed;
        }
    }
    return std::nullopt;
}

QString firstText(std::initializer_list<std::optional<QString>> candidates)
{
    for (const auto &candidate : candidates) {
        if (!candidate)
            continue;
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

} // namespace orvane::nim_raw
