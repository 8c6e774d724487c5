#pragma once

#include <QEasingCurve>
#include <functional>

namespace orvane {

// A cubic Bézier easing from (0, 0) to (1, 1) through the two control points.
QEasingCurve ovixBezier(double x1, double y1, double x2, double y2);

namespace OvixCurves {
QEasingCurve standard();             // 0.2, 0.0, 0.0, 1.0
QEasingCurve overshoot();            // 0.34, 1.36, 0.64, 1.0: springs slightly past the end
QEasingCurve emphasizedDecelerate(); // 0.05, 0.7, 0.1, 1.0
QEasingCurve emphasizedAccelerate(); // 0.3, 0.0, 0.8, 0.15
} // namespace OvixCurves

// Whether kit motion plays now. Widgets take one so tests can turn motion off; the default
// follows the dialog-motion preference of the window the user works in and the platform's
// animation switch.
using OvixMotionGate = std::function<bool()>;
OvixMotionGate defaultMotionGate();

} // namespace orvane
