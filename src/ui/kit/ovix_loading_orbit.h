#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace orvane {

struct SkinPalette;

// The five colours of the star orbit.
struct OvixLoadingTones
{
    QColor track;     // the full ring under the arc
    QColor tail;      // the arc's transparent start, and just past its head
    QColor body;      // the arc's main colour
    QColor head;      // the arc's bright end and its dot
    QColor satellite; // the small inner dot

    // One colour at set strengths, for indicators on coloured buttons.
    static OvixLoadingTones mono(const QColor &colour);
    // The brand greens for the palette's variant.
    static OvixLoadingTones brand(const SkinPalette &palette);

    bool operator==(const OvixLoadingTones &other) const;
};

// One frame of the orbit in a square, t in 0..1 of the period. Angles are radians in screen
// coordinates: y grows down, so a growing angle turns clockwise; 0 points right.
struct StarOrbitFrame
{
    double side = 0;
    double stroke = 0;
    double radius = 0; // of the ring; not positive means nothing is drawn
    QPointF centre;
    double start = 0; // where the arc starts
    double sweep = 0; // how far it runs
    QPointF head;
    double haloRadius = 0;
    double headRadius = 0;
    QPointF satellite;
    double satelliteRadius = 0;

    static StarOrbitFrame at(QSizeF canvas, double t);
    bool drawable() const { return radius > 0; }
    QRectF ring() const { return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius}; }
};

void paintStarOrbit(QPainter &painter, QSizeF canvas, double t, const OvixLoadingTones &tones);

} // namespace orvane
