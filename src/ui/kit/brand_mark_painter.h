#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

class QImage;
class QPainter;

namespace orvane {

namespace BrandMarkV4 {
// The ten corners of a five-pointed star of the given radius in the 120 by 120 design box:
// point 0 straight up, then clockwise, odd points at 0.52 of the radius.
QList<QPointF> starPoints(double radius);
} // namespace BrandMarkV4

// Where the design box lands on a canvas: the largest centred square, the star shrunk by
// 0.84 around the design centre.
struct BrandMarkGeometry
{
    QRectF square;
    double k = 1; // canvas units per design unit
    double a = 1; // k with the star's shrink: stroke widths and blurs scale by it

    static BrandMarkGeometry forCanvas(QSizeF canvas);
    QPointF map(QPointF design) const;
    QPolygonF star(double radius) const; // starPoints(radius), mapped
    double cornerRadius() const { return 0.224 * square.width(); }
};

// The drawn brand mark: a rounded tile, a shadowed gradient star and a glowing inner star.
struct BrandMarkV4Painter
{
    QColor backgroundTint = QColor::fromRgba(0xFFE8F3E8);
    QColor bodyLight = QColor::fromRgba(0xFF5FA878);
    QColor bodyMiddle = QColor::fromRgba(0xFF2F6B49);
    QColor bodyDark = QColor::fromRgba(0xFF1B4430);
    QColor innerLight = QColor::fromRgba(0xFFEFFFF6);
    QColor innerMiddle = QColor::fromRgba(0xFF7CE0B8);
    QColor shadow = QColor::fromRgba(0xFF08170F);
    QColor highlight = QColor::fromRgba(0xFFFFFFFF);

    bool operator==(const BrandMarkV4Painter &) const = default;
    bool shouldRepaint(const BrandMarkV4Painter &old) const { return !(*this == old); }

    void paint(QPainter &painter, QSizeF canvas) const;
};

// A normal Gaussian blur of a premultiplied image, separable, sigma in pixels.
QImage gaussianBlur(const QImage &source, double sigma);
// The same for a layer drawn in one colour: only its alpha is blurred.
QImage gaussianBlurOneColour(const QImage &source, double sigma, QColor colour);

} // namespace orvane
