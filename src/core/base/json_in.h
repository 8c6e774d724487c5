#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

namespace orvane {

// The deepest nesting of arrays and objects accepted from outside. Everything read through
// parseJsonIn stays within it, so code that walks such a value recursively (dump, copies,
// comparisons) is bounded too.
inline constexpr int kJsonInMaxDepth = 256;

// The one reader for JSON that comes from outside: replies, extensions, stored values,
// notices, attachments. It refuses nesting deeper than kJsonInMaxDepth before building it,
// and its cost grows with the size of the text, also for objects with many keys (where
// ordered_json's own parser looks every key up linearly). A repeated key keeps its first
// place and takes the later value. None for anything that is not one whole JSON value.
std::optional<Json> parseJsonIn(std::string_view text);
std::optional<Json> parseJsonIn(const QByteArray &text);
// The text's UTF-8 form.
std::optional<Json> parseJsonIn(const QString &text);
inline std::optional<Json> parseJsonIn(const char *text) { return parseJsonIn(std::string_view(text)); }

// As parseJsonIn, for callers that fail the whole operation on bad input: fails with
// FormatException saying what is wrong.
Json parseJsonInOrThrow(std::string_view text);
Json parseJsonInOrThrow(const QByteArray &text);

} // namespace orvane
