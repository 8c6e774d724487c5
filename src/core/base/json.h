#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace orvane {

// Everything that crosses the wire or is stored: key order kept, 64-bit integers exact.
using Json = nlohmann::ordered_json;

inline QString qs(const std::string &utf8) { return QString::fromStdString(utf8); }
inline std::string utf8(const QString &text) { return text.toStdString(); }

// The text of a JSON string value; anything else gives an empty text.
inline QString jsonText(const Json &value)
{
    return value.is_string() ? qs(value.get_ref<const std::string &>()) : QString();
}

} // namespace orvane
