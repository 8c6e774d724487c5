#pragma once

#include <QString>

namespace orvane {

// The first `limit` UTF-16 code units of the text. A cut that would split a surrogate pair
// drops the lone high half, so the result never carries a broken character.
QString cutToCodeUnits(const QString &text, qsizetype limit);

// The text unchanged when it has at most `limit` code points; otherwise its first
// `limit - 1` code points followed by "…".
QString clipToCodePoints(const QString &text, qsizetype limit);

} // namespace orvane
