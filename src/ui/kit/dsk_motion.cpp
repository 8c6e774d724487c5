/*
 * Builds the ease-out curve from one Bezier segment: quick at first, then settling.
 */
#include "ui/kit/dsk_motion.h"

#include <QPointF>

namespace orvane {

QEasingCurve dskEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace orvane
