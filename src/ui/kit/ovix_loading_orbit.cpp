/*
 * Computes and paints one frame of a star orbit: a faint ring, a sweeping arc with a bright head,
 * and a small satellite circling the other way. The geometry is a pure function of canvas size and
 * progress, so the painter holds nothing between frames. Colours come as a set of tones, built
 * either from one colour or from the palette.
 */
#include "ui/kit/ovix_loading_orbit.h"

#include "ui/theme/app_colors.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHeadGlowAlpha = 0.28;

QColor atAlpha(QColor colour, double alpha)
{
    // This replaces the colour's own alpha instead of multiplying it, so a translucent input loses
    // its original opacity.
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor orbitArgb(QRgb value)
{
    return QColor::fromRgba(value);
}

double toDegrees(double radians)
{
    return radians * 180 / kPi;
}

void fillDot(QPainter &painter, QPointF centre, double radius, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace

OvixLoadingTones OvixLoadingTones::mono(const QColor &colour)
{
    return {atAlpha(colour, 0.16), atAlpha(colour, 0), atAlpha(colour, 0.7), colour, atAlpha(colour, 0.6)};
}

OvixLoadingTones OvixLoadingTones::brand(const SkinPalette &palette)
{
    const QColor accent = orbitArgb(0xFF2F6B49);
    const QColor glow = orbitArgb(0xFF7CE0B8);
    if (palette.isDark())
        return {atAlpha(accent, 0.22), atAlpha(accent, 0), palette.accentText, glow, glow};
    return {atAlpha(accent, 0.1), atAlpha(orbitArgb(0xFF1B4430), 0), accent, glow, accent};
}

bool OvixLoadingTones::operator==(const OvixLoadingTones &other) const
{
    // QColor compares its spec too; the orbit only cares what is drawn.
    auto same = [](const QColor &a, const QColor &b) { return a.rgba() == b.rgba(); };
    return same(track, other.track) && same(tail, other.tail) && same(body, other.body) && same(head, other.head)
        && same(satellite, other.satellite);
}

StarOrbitFrame StarOrbitFrame::at(QSizeF canvas, double t)
{
    StarOrbitFrame f;
    f.side = std::min(canvas.width(), canvas.height());
    // The floor of 2 keeps small orbits visible: at a side of 18, 9 percent would be only 1.62,
    // while at 48 it gives 4.32.
    f.stroke = std::max(2.0, 0.09 * f.side);
    f.centre = QPointF(canvas.width() / 2, canvas.height() / 2);
    // The margin leaves room for the halo: at a side of 18 the stroke is 2, the radius 6.5 and the
    // halo 2.5, which together reach exactly the half side of 9.
    f.radius = (f.side - 2.5 * f.stroke) / 2;
    // The arc breathes between 0.35π and 1.25π while its start goes round twice from the top.
    f.sweep = 0.35 * kPi + 0.9 * kPi * (1 - std::cos(2 * kPi * t)) / 2;
    // The 4π is a whole number of turns, so progress 1 looks the same as 0 and the loop has no
    // jump. Subtracting π/2 starts at the top, as y grows downwards.
    f.start = 4 * kPi * t - kPi / 2;
    const double end = f.start + f.sweep;
    f.head = f.centre + f.radius * QPointF(std::cos(end), std::sin(end));
    f.haloRadius = 1.25 * f.stroke;
    f.headRadius = 0.62 * f.stroke;
    // The satellite starts at the bottom and makes one turn against the arc's direction: at t =
    // 0.25 the angle is 0, which is on the right.
    const double b = kPi / 2 - 2 * kPi * t;
    f.satellite = f.centre + 0.42 * f.radius * QPointF(std::cos(b), std::sin(b));
    f.satelliteRadius = 0.42 * f.stroke;
    return f;
}

void paintStarOrbit(QPainter &painter, QSizeF canvas, double t, const OvixLoadingTones &tones)
{
    const StarOrbitFrame f = StarOrbitFrame::at(canvas, t);
    if (!f.drawable())
        return;
    // Pen, brush and render hint are changed below, and fillDot changes them too; save and restore
    // hand the caller's painter back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tones.track, f.stroke));
    painter.drawEllipse(f.centre, f.radius, f.radius);

    // Qt's angles run counter-clockwise with y up: the screen's clockwise sweep is negative,
    // and the gradient's stops run the other way round from the arc's start.
    const double fraction = f.sweep / (2 * kPi);
    QConicalGradient gradient(f.centre, -toDegrees(f.start));
    gradient.setColorAt(0, tones.tail);
    gradient.setColorAt(1 - std::min(fraction + 0.01, 1.0), tones.tail);
    // A point x of a turn along the arc lies at stop 1 - x. At t = 0 the sweep is 0.35π, a
    // fraction of 0.175, so the head colour sits at 0.825 and the body colour near 0.886. The tail
    // stop 0.01 beyond the head ends the bright part there.
    gradient.setColorAt(1 - fraction, tones.head);
    gradient.setColorAt(1 - 0.65 * fraction, tones.body);
    gradient.setColorAt(1, tones.tail);
    QPainterPath arc;
    arc.arcMoveTo(f.ring(), -toDegrees(f.start));
    arc.arcTo(f.ring(), -toDegrees(f.start), -toDegrees(f.sweep));
    // Flat caps add no length beyond the arc. The head dot, with a radius of 0.62 strokes, covers
    // the half-stroke-wide end.
    painter.strokePath(arc, QPen(QBrush(gradient), f.stroke, Qt::SolidLine, Qt::FlatCap));

    fillDot(painter, f.head, f.haloRadius, atAlpha(tones.head, kHeadGlowAlpha));
    fillDot(painter, f.head, f.headRadius, tones.head);
    fillDot(painter, f.satellite, f.satelliteRadius, tones.satellite);
    painter.restore();
}

} // namespace orvane
