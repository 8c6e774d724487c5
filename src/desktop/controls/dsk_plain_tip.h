#pragma once

#include <QString>

namespace orvane {

// A tooltip that shows outside text (a nickname, a team name) exactly as written: Qt reads a
// tooltip that looks like markup as rich text, so the text goes in escaped, as rich text.
QString dskPlainTip(const QString &text);

} // namespace orvane
