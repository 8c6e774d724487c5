/*
 * Turns recording levels into the shapes hold-to-talk draws. PressvoiceWave picks a target height
 * per sample, smooths it and keeps a sliding window of results, which pressvoiceWaveBars lays out
 * as lines. The other functions are pure geometry and depend only on the size or rectangle given.
 */
#include "chat/pressvoice/pressvoice_wave.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double pressvoiceWaveTarget(bool capturing, std::optional<double> level, double r)
{
    if (!capturing)
        return 0.04;
    // With r in 0..1 the guess lies between 0.3 and 0.85.
    if (!level)
        return 0.3 + 0.55 * r;
    // A level of 0.5 gives 0.425 to 0.575 depending on r.
    return std::clamp(*level * (0.85 + 0.3 * r), 0.02, 1.0);
}

PressvoiceWave::PressvoiceWave() : samples_(kSamples, 0.04) {}

bool PressvoiceWave::onFrame(qint64 tMicros, bool capturing, std::optional<double> level)
{
    // A time earlier than the last sample means the animation was started again.
    if (tMicros - lastSampleMicros_ < kSampleGapMicros && tMicros >= lastSampleMicros_)
        return false;
    lastSampleMicros_ = tMicros;
    const double target = pressvoiceWaveTarget(capturing, level, uniform_(random_));
    // Moves 45% of the way to the target: from 0.04 towards 1.0 the next sample is 0.472.
    smoothed_ = smoothed_ * 0.55 + target * 0.45;
    // One out, one in keeps the count at kSamples.
    samples_.removeFirst();
    samples_.append(smoothed_);
    return true;
}

PressvoiceWaveBars pressvoiceWaveBars(const QList<double> &samples, QSizeF size)
{
    PressvoiceWaveBars bars;
    const int n = int(samples.size());
    // Also keeps the division by n below from dividing by zero.
    if (n == 0 || size.isEmpty())
        return bars;
    const double step = size.width() / n;
    bars.strokeWidth = std::max(step * 0.5, 1.5);
    // A silent bar keeps this length. In a 140 by 40 strip of 14 samples the step is 10, the
    // stroke 5 and the minimum 3.2, so a sample of 0.5 is 21.6 long.
    const double minimum = std::min(bars.strokeWidth, 0.08 * size.height());
    const double middle = size.height() / 2;
    for (int i = 0; i < n; ++i) {
        const double v = std::clamp(samples[i], 0.0, 1.0);
        const double length = minimum + v * (size.height() - minimum);
        const double x = (i + 0.5) * step;
        bars.lines.append(QLineF(x, middle - length / 2, x, middle + length / 2));
    }
    return bars;
}

QList<QLineF> pressvoiceCrossLines(const QRectF &square)
{
    auto at = [&](double fx, double fy) {
        return QPointF(square.left() + fx * square.width(), square.top() + fy * square.height());
    };
    return {QLineF(at(0.2, 0.2), at(0.8, 0.8)), QLineF(at(0.8, 0.2), at(0.2, 0.8))};
}

double pressvoiceCrossStroke(double side) { return std::max(0.12 * side, 2.5); }

QPainterPath pressvoiceSendArcPath(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0, 0.42 * h);
    // The curve does not reach its control point: its top lies at 0.21 * h - 4, which is 17 for a
    // height of 100.
    path.quadTo(QPointF(w / 2, -8), QPointF(w, 0.42 * h));
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

QPainterPath pressvoicePillPath(const QRectF &rect, bool roundRight)
{
    // Half the height is the limit, so a low pill ends in a half circle.
    const double radius = std::min(32.0, rect.height() / 2);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    // Square off the outer side.
    QPainterPath square;
    const QRectF outer = roundRight ? QRectF(rect.left(), rect.top(), rect.width() / 2, rect.height())
                                    : QRectF(rect.center().x(), rect.top(), rect.width() / 2, rect.height());
    square.addRect(outer);
    return path.united(square).simplified();
}

QPainterPath pressvoiceBubblePath(const QRectF &bubble)
{
    QPainterPath path;
    path.addRoundedRect(bubble, 16, 16);
    QPainterPath tail;
    const double cx = bubble.center().x();
    // The tail starts 1 inside the bubble so that the two shapes overlap and unite into one
    // outline.
    tail.moveTo(cx - 9, bubble.bottom() - 1);
    tail.lineTo(cx + 9, bubble.bottom() - 1);
    tail.lineTo(cx, bubble.bottom() + 10);
    tail.closeSubpath();
    return path.united(tail);
}

} // namespace orvane
