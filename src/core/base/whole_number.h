#pragma once

#include <QString>
#include <optional>

namespace orvane {

// A whole 64-bit number written as decimal digits or 0x hexadecimal, with an optional sign
// and blanks around it; none for anything else or a value out of range.
std::optional<qint64> parseWholeNumber(const QString &text);

} // namespace orvane
