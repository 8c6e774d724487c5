/*
 * Builds the kit's easing curves, each from a single cubic Bézier segment, and the default gate
 * for motion.
 */
#include "ui/theme/ovix_motion.h"

#include "ui/prefs/dialog_motion_store.h"

#include <QPointF>

namespace orvane {

QEasingCurve ovixBezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself, so only the control points and the end are given.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve OvixCurves::standard()
{
    return ovixBezier(0.2, 0.0, 0.0, 1.0);
}

QEasingCurve OvixCurves::overshoot()
{
    return ovixBezier(0.34, 1.36, 0.64, 1.0);
}

QEasingCurve OvixCurves::emphasizedDecelerate()
{
    return ovixBezier(0.05, 0.7, 0.1, 1.0);
}

QEasingCurve OvixCurves::emphasizedAccelerate()
{
    return ovixBezier(0.3, 0.0, 0.8, 0.15);
}

OvixMotionGate defaultMotionGate()
{
    // The gate stores no answer; each call asks again.
    return [] { return dialogMotionPlays(); };
}

} // namespace orvane
