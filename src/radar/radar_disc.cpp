/*
 * Turns a size and a sweep value into the disc's geometry and paints it, and works out a blip's
 * float phase, box position, opacity and scale. The functions before the painter are plain
 * arithmetic without state, so the same input gives the same result. The painter asks for the
 * geometry first, then draws from back to front: face, wedge, rings, hand, label.
 */
#include "radar/radar_disc.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {
namespace {

const QColor kRadarFace = QColor::fromRgb(0x10, 0x2A, 0x26);
const QColor kRadarRing = QColor::fromRgba(0x4D8FE3C8);
const QColor kRadarWedge = QColor::fromRgba(0x5534C77B);
const QColor kRadarHand = QColor::fromRgb(0x3D, 0xDC, 0x84);
const QColor kRadarLabel = QColor::fromRgba(0xB3FFFFFF);
constexpr int kRadarWedgeSteps = 24;

} // namespace

RadarDiscGeometry radarDiscGeometry(QSizeF size, double sweep)
{
    RadarDiscGeometry g;
    g.centre = QPointF(size.width() / 2, size.height() / 2);
    g.radius = std::max(0.0, std::min(size.width(), size.height()) / 2 - 6);
    g.rings = {g.radius, 0.66 * g.radius, 0.33 * g.radius};
    // Dropping the whole turns makes 1.0 equal to 0.0, so a looping value has no jump at its end.
    // With y down, angles grow clockwise from the right: 1.25 leaves 0.25, a hand pointing
    // straight down.
    const double turn = sweep - std::floor(sweep);
    g.sweepEnd = turn * 2 * std::numbers::pi;
    g.sweepStart = g.sweepEnd - kRadarSweepWedge;
    g.handEnd = g.centre + g.radius * QPointF(std::cos(g.sweepEnd), std::sin(g.sweepEnd));
    g.labelTop = g.centre.y() - g.radius + 8;
    return g;
}

double radarBlipPhase(double floatValue, std::uint32_t seed, bool reducedMotion)
{
    if (reducedMotion)
        return 0;
    // The last three digits of the seed shift the cycle so that people do not bob in step: 0.5
    // with seed 2750 gives 1.25, then 0.25.
    const double shifted = floatValue + double(seed % 1000) / 1000.0;
    return shifted - std::floor(shifted);
}

QPointF radarBlipBoxTopLeft(QPointF offset, double phase)
{
    const double middle = kRadarDiscSide / 2.0;
    const double half = kRadarBlipBox / 2;
    // An offset of (0.5, 0) at phase 0 gives 140 + 55 - 22 = 173 and 140 - 22 = 118. The phase
    // moves only y, by 2.5 px at most either way.
    return {middle + kRadarPixelsPerUnit * offset.x() - half,
            middle + kRadarPixelsPerUnit * offset.y() - half + kRadarFloatAmplitude * std::sin(2 * std::numbers::pi * phase)};
}

double radarBlipOpacity(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

double radarBlipScale(double value)
{
    return 0.82 + 0.18 * value;
}

void RadarDiscPainter::paint(QPainter &painter, QSizeF size, double sweep)
{
    const RadarDiscGeometry g = radarDiscGeometry(size, sweep);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kRadarFace);
    painter.drawEllipse(g.centre, g.radius, g.radius);

    QPainterPath wedge(g.centre);
    for (int i = 0; i <= kRadarWedgeSteps; ++i) {
        // The path starts at the centre and visits 25 points, both ends included, so short
        // straight pieces stand in for the arc.
        const double angle = g.sweepStart + (g.sweepEnd - g.sweepStart) * i / kRadarWedgeSteps;
        wedge.lineTo(g.centre + g.radius * QPointF(std::cos(angle), std::sin(angle)));
    }
    wedge.closeSubpath();
    painter.fillPath(wedge, kRadarWedge);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kRadarRing, 1));
    for (const double ring : g.rings)
        painter.drawEllipse(g.centre, ring, ring);
    painter.setPen(QPen(kRadarHand, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(g.centre, g.handEnd);

    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(kRadarLabel);
    const QRectF label(g.centre.x() - g.radius, g.labelTop, 2 * g.radius, 16);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("100 米"));
    painter.restore();
}

} // namespace orvane
