#pragma once

#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>
#include <optional>
#include <random>

namespace orvane {

// The height a wave bar aims for: a low line while nothing is captured, a lively guess until
// the first level arrives, then the level with some jitter.
double pressvoiceWaveTarget(bool capturing, std::optional<double> level, double r);

// The recording wave: 14 smoothed samples, oldest first, taken at most every 70 ms of animation
// time from the controller's level.
class PressvoiceWave
{
public:
    static constexpr int kSamples = 14;
    static constexpr qint64 kSampleGapMicros = 70'000;

    PressvoiceWave();
    // One animation frame at `tMicros` since the animation last started. True when a sample
    // was taken (the strip needs a repaint).
    bool onFrame(qint64 tMicros, bool capturing, std::optional<double> level);
    const QList<double> &samples() const { return samples_; }

private:
    QList<double> samples_;
    std::mt19937 random_{7};
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    qint64 lastSampleMicros_ = 0;
    double smoothed_ = 0.04;
};

struct PressvoiceWaveBars
{
    QList<QLineF> lines;
    double strokeWidth = 0;
};
// The vertical bars of a strip of `size` for the samples (each clamped to 0..1).
PressvoiceWaveBars pressvoiceWaveBars(const QList<double> &samples, QSizeF size);

// The cross in a square: two strokes from 20% to 80% of the side, and their width.
QList<QLineF> pressvoiceCrossLines(const QRectF &square);
double pressvoiceCrossStroke(double side);

// The send arc's face: its top bulges up, a quadratic curve from 42% of the height at both
// sides through a control point 8 above the middle of the top edge.
QPainterPath pressvoiceSendArcPath(QSizeF size);
// A pill flush with the screen edge on its outer side, rounded (radius 32) on its inner side.
QPainterPath pressvoicePillPath(const QRectF &rect, bool roundRight);
// The bubble with its tail (18 wide, 10 high) down from the middle of its lower edge; the
// rect is the bubble without the tail.
QPainterPath pressvoiceBubblePath(const QRectF &bubble);

} // namespace orvane
