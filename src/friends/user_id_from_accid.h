#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

// The numeric user id inside an account id of the internal form: "ov" followed by decimal
// digits, read as a positive 64-bit integer. None for anything else (no prefix, the prefix
// alone, other characters, 0, or more digits than 64 bits hold).
std::optional<qint64> userIdFromAccid(const QString &accid);

} // namespace orvane
