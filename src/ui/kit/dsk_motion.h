#pragma once

#include <QEasingCurve>

namespace orvane {

// The desktop controls' state changes: 120 ms on the ease-out curve (cubic 0, 0, 0.58, 1).
inline constexpr int kDskControlMillis = 120;
QEasingCurve dskEaseOut();

} // namespace orvane
