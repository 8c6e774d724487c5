#pragma once

#include "core/base/json.h"

#include <QString>
#include <initializer_list>
#include <optional>

namespace orvane {

struct NimAttachment;

// Readers of an attachment's raw JSON, shared by the media and notice mappings.
namespace nim_raw {

// The decoded raw JSON when it is an object; none for empty, undecodable or other JSON.
std::optional<Json> rawAttachmentMap(const NimAttachment &attachment);

// The first key whose value is a text with a non-empty trimmed form, trimmed.
std::optional<QString> rawString(const std::optional<Json> &raw, std::initializer_list<const char *> keys);

// The first key holding a number above 0 (its integer part) or a text of a whole number
// above 0.
std::optional<qint64> rawPositive(const std::optional<Json> &raw, std::initializer_list<const char *> keys);

// The first candidate whose trimmed form is not empty, trimmed; else the empty text.
QString firstText(std::initializer_list<std::optional<QString>> candidates);

} // namespace nim_raw
} // namespace orvane
