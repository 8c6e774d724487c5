/*
 * Paints the star emblem in code: a tinted rounded square, two soft shadows, a gradient star with
 * a highlight, and a glowing smaller star on top. Shapes are given in a 120-unit design space and
 * mapped to the canvas by the geometry, which also scales stroke widths and blur radii. Shadows
 * and glow are drawn into offscreen layers, blurred there and composited back. The blur converts
 * an image to float samples, runs the same row pass twice and converts back.
 */
#include "ui/kit/brand_mark_painter.h"

#include <QBrush>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace orvane {

namespace {

// The design space is 120 by 120, so its centre is 60 both ways. Radii are in design units, before
// the shrink towards that centre.
constexpr double kDesignCentre = 60;
constexpr double kStarShrink = 0.84;
constexpr double kOuterRadius = 52;
constexpr double kInnerRadius = 27;

// The toolkit's relative alignment over a box: -1 the left or top edge, 1 the right or bottom.
QPointF alignedIn(const QRectF &box, double x, double y)
{
    return box.center() + QPointF(x * box.width() / 2, y * box.height() / 2);
}

// Fill, then stroke with round joins and caps in the same paint: this rounds the corners.
void fillAndStroke(QPainter &painter, const QPolygonF &shape, const QBrush &brush, double width)
{
    painter.setPen(QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(brush);
    painter.drawPolygon(shape);
}

// From this blur radius (device pixels) on, layers are blurred at half resolution.
constexpr double kHalfResolutionSigma = 6.0;

// The image carries the target's pixel ratio, and the position is in the target painter's logical
// units, so the two can go straight to drawImage.
struct BlurredLayer
{
    QImage image;
    QPointF at;
};

// Paints into an offscreen layer, blurs it and returns it with where to draw it. The layer
// covers `content` (what is drawn) plus the blur's reach, within `bounds`: the same picture as a
// layer over all of `bounds`, at a fraction of the blurring cost.
BlurredLayer blurredLayer(QPainter &target, const QRectF &bounds, const QRectF &content, double sigma,
                          const std::function<void(QPainter &)> &draw, std::optional<QColor> oneColour = std::nullopt)
{
    // Sizes and sigma come in logical units; the ratio turns them into device pixels.
    const qreal ratio = target.device() ? target.device()->devicePixelRatioF() : 1.0;
    // The kernel reaches three sigmas to each side, so this margin holds the whole soft edge. With
    // less, the blur would end in a visible cut.
    const double reach = std::ceil(sigma * 3) + 2;
    // Rounded outwards to whole units, so the layer's origin does not fall on a fraction.
    const QRectF area = content.adjusted(-reach, -reach, reach, reach).intersected(bounds).toAlignedRect();
    const QSize full(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio)));
    // A wide blur keeps no detail that half the resolution would lose, and there it costs about
    // an eighth (a quarter of the pixels, half the taps): the boot canvas's first frame waits on it.
    const qreal scale = sigma * ratio >= kHalfResolutionSigma ? ratio / 2 : ratio;
    // At sigma 4 and ratio 2 the blur is 8 device pixels, so the layer uses scale 1 instead of 2
    // and is blurred with sigma 4. Sigma must follow the scale, or the softness would change at
    // the threshold.
    QImage layer(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own block because it must have finished before the layer's
        // pixels are read.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.translate(-area.topLeft());
        draw(painter);
    }
    QImage blurred = oneColour ? gaussianBlurOneColour(layer, sigma * scale, *oneColour) : gaussianBlur(layer, sigma * scale);
    // Brings a half-resolution layer back to full device size; smooth scaling hides the step.
    if (blurred.size() != full)
        blurred = blurred.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurred.setDevicePixelRatio(ratio);
    return {blurred, area.topLeft()};
}

// Sigma must be above zero, which both blur functions check first. A sigma of 2.2 gives radius 7
// and 15 taps.
std::vector<float> gaussianKernel(double sigma)
{
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double weight = std::exp(-(i * i) / (2 * sigma * sigma));
        kernel[std::size_t(i + radius)] = float(weight);
        sum += weight;
    }
    // Dividing by the sum makes the weights add up to 1, so an evenly filled area keeps its value
    // instead of turning lighter or darker.
    for (float &weight : kernel)
        weight = float(weight / sum);
    return kernel;
}

// Float channels per pixel, row after row: four (premultiplied alpha, red, green, blue), or
// the alpha alone for a layer of one colour.
struct BlurPlane
{
    int width = 0;
    int height = 0;
    int channels = 4;
    std::vector<float> values;
};

// One pass along every row, written transposed (a row of the input becomes a column of the
// output): two passes blur both ways and leave the picture the right way round, and each pass
// reads its input in order. Rows are padded with transparent pixels, so the tap loop has no
// edge tests and the compiler vectorises it.
template<int Channels>
BlurPlane blurRowsTransposed(const BlurPlane &from, const std::vector<float> &kernel)
{
    const int radius = int(kernel.size() / 2);
    const int taps = int(kernel.size());
    // Width and height change places here; the second pass swaps them back.
    BlurPlane to{from.height, from.width, Channels, std::vector<float>(from.values.size())};
    std::vector<float> padded(std::size_t(from.width + 2 * radius) * Channels, 0.0f);
    for (int y = 0; y < from.height; ++y) {
        // Only the middle of the padded row is rewritten for each line, so both margins stay zero
        // throughout.
        std::copy_n(from.values.begin() + std::ptrdiff_t(y) * from.width * Channels, from.width * Channels,
                    padded.begin() + std::ptrdiff_t(radius) * Channels);
        for (int x = 0; x < from.width; ++x) {
            float sum[Channels] = {};
            // Tap i reads source pixel x + i - radius. At x = 0 and radius 7 the window starts in
            // the left margin and its middle tap, 7, falls on pixel 0.
            const float *window = padded.data() + std::ptrdiff_t(x) * Channels;
            for (int i = 0; i < taps; ++i) {
                const float weight = kernel[std::size_t(i)];
                for (int c = 0; c < Channels; ++c)
                    sum[c] += weight * window[i * Channels + c];
            }
            // Pixel (x, y) of the input lands in row x, column y of the output.
            float *out = to.values.data() + (std::ptrdiff_t(x) * to.width + y) * Channels;
            std::copy_n(sum, Channels, out);
        }
    }
    return to;
}

// The channel count is a template argument, so it is chosen once here and must match the layout of
// the plane's values.
BlurPlane blurBothWays(const BlurPlane &plane, const std::vector<float> &kernel)
{
    if (plane.channels == 1)
        return blurRowsTransposed<1>(blurRowsTransposed<1>(plane, kernel), kernel);
    return blurRowsTransposed<4>(blurRowsTransposed<4>(plane, kernel), kernel);
}

// Reads rows as QRgb, so the image must already be 32-bit ARGB; the blur functions convert it
// first.
BlurPlane alphaPlaneOf(const QImage &image)
{
    BlurPlane plane{image.width(), image.height(), 1, std::vector<float>(std::size_t(image.width()) * image.height())};
    float *out = plane.values.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            *out++ = float(qAlpha(row[x]));
    }
    return plane;
}

// The blurred alpha in one colour, premultiplied.
QImage imageOfAlpha(const BlurPlane &plane, QColor colour)
{
    QImage image(plane.width, plane.height, QImage::Format_ARGB32_Premultiplied);
    const float *in = plane.values.data();
    for (int y = 0; y < plane.height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < plane.width; ++x, ++in) {
            const int alpha = std::clamp(int(std::lround(*in)), 0, 255);
            // The colour's own alpha is not used: coverage comes from the blurred plane alone.
            row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha));
        }
    }
    return image;
}

// Keeps the colour channels premultiplied, so transparent pixels add no colour of their own to the
// blurred edge.
BlurPlane blurPlaneOf(const QImage &image)
{
    BlurPlane plane{image.width(), image.height(), 4,
                    std::vector<float>(std::size_t(image.width()) * image.height() * 4)};
    float *out = plane.values.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, out += 4) {
            out[0] = float(qAlpha(row[x]));
            out[1] = float(qRed(row[x]));
            out[2] = float(qGreen(row[x]));
            out[3] = float(qBlue(row[x]));
        }
    }
    return plane;
}

QImage imageOf(const BlurPlane &plane)
{
    QImage image(plane.width, plane.height, QImage::Format_ARGB32_Premultiplied);
    const float *in = plane.values.data();
    auto byte = [](float value) { return std::clamp(int(std::lround(value)), 0, 255); };
    for (int y = 0; y < plane.height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < plane.width; ++x, in += 4) {
            const int alpha = byte(in[0]);
            // A premultiplied channel may not exceed its alpha. Each is rounded on its own, so a
            // red just over 99.5 could become 100 beside an alpha of 99; the minimum holds it at
            // 99.
            row[x] = qRgba(std::min(byte(in[1]), alpha), std::min(byte(in[2]), alpha), std::min(byte(in[3]), alpha),
                           alpha);
        }
    }
    return image;
}

} // namespace

namespace BrandMarkV4 {

// Ten points, tips at even places and notches at odd ones, 36 degrees apart. The -90 puts the
// first tip straight up, as y grows downwards: radius 52 gives (60, 8), with notches at radius
// 27.04.
QList<QPointF> starPoints(double radius)
{
    QList<QPointF> points;
    points.reserve(10);
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? radius : 0.52 * radius;
        const double angle = (i * 36 - 90) * std::numbers::pi / 180;
        points.append(QPointF(kDesignCentre + std::cos(angle) * r, kDesignCentre + std::sin(angle) * r));
    }
    return points;
}

} // namespace BrandMarkV4

// Centres the largest square that fits. A canvas of 200 by 120 gives side 120 with its left edge
// at 40, k = 1 and a = 0.84.
BrandMarkGeometry BrandMarkGeometry::forCanvas(QSizeF canvas)
{
    BrandMarkGeometry geometry;
    const double side = std::min(canvas.width(), canvas.height());
    geometry.square = QRectF((canvas.width() - side) / 2, (canvas.height() - side) / 2, side, side);
    geometry.k = side / 120;
    geometry.a = geometry.k * kStarShrink;
    return geometry;
}

// Shrinks towards the design centre, then scales and shifts. On that 200 by 120 canvas the tip
// (60, 8) becomes (60, 16.32) in the square and (100, 16.32) on the canvas.
QPointF BrandMarkGeometry::map(QPointF design) const
{
    const QPointF centre(kDesignCentre, kDesignCentre);
    return square.topLeft() + (centre + (design - centre) * kStarShrink) * k;
}

QPolygonF BrandMarkGeometry::star(double radius) const
{
    QPolygonF shape;
    for (const QPointF &point : BrandMarkV4::starPoints(radius))
        shape.append(map(point));
    return shape;
}

// Each layer covers the one before, so the order matters. An empty canvas returns before the
// painter's state is saved; otherwise that state is restored at the end.
void BrandMarkV4Painter::paint(QPainter &painter, QSizeF canvas) const
{
    const BrandMarkGeometry g = BrandMarkGeometry::forCanvas(canvas);
    const double s = g.square.width();
    if (s <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundTint);
    painter.drawRoundedRect(g.square, g.cornerRadius(), g.cornerRadius());

    const QPolygonF outer = g.star(kOuterRadius);
    const QRectF bounds = outer.boundingRect();
    // Layers may extend one side length beyond the square, so a shadow is not cut at the square's
    // edge.
    const QRectF layerArea = g.square.adjusted(-s, -s, s, s);

    struct DropShadow
    {
        double offset, blur, opacity;
    };
    // At size 96, a is 0.672, so the blurs are 3.36 and 8.736 units. At pixel ratio 1 only the
    // second reaches the half-resolution threshold of 6.
    for (const DropShadow drop : {DropShadow{5, 5, 0.5}, DropShadow{13, 13, 0.28}}) {
        const QPolygonF moved = outer.translated(0, drop.offset * g.a);
        const double width = 16 * g.a;
        // The shadow has a single colour, so blurring its alpha alone gives the result with a
        // quarter of the samples. Opacity is applied when the layer is drawn, not inside it.
        const BlurredLayer layer =
            blurredLayer(painter, layerArea, moved.boundingRect().adjusted(-width, -width, width, width),
                         drop.blur * g.a, [&](QPainter &p) { fillAndStroke(p, moved, QBrush(shadow), width); }, shadow);
        painter.save();
        painter.setOpacity(drop.opacity);
        painter.drawImage(layer.at, layer.image);
        painter.restore();
    }

    QLinearGradient body(alignedIn(bounds, -0.72, -1.0), alignedIn(bounds, 0.76, 1.0));
    body.setStops({{0.0, bodyLight}, {0.46, bodyMiddle}, {1.0, bodyDark}});
    fillAndStroke(painter, outer, QBrush(body), 16 * g.a);

    QColor highlightStrong = highlight;
    highlightStrong.setAlphaF(0.75f);
    QColor highlightClear = highlight;
    highlightClear.setAlphaF(0.0f);
    // The gradient's 0.75 and the painter's 0.45 multiply, so the fill alone peaks at about 0.34.
    // The stroke is narrower than the body's, 6 against 16, which keeps the shine inside the
    // body's outline.
    QRadialGradient shine(alignedIn(bounds, -0.36, -0.6), 0.48 * std::min(bounds.width(), bounds.height()));
    shine.setStops({{0.0, highlightStrong}, {1.0, highlightClear}});
    painter.save();
    painter.setClipRect(g.square);
    painter.setOpacity(0.45);
    fillAndStroke(painter, outer, QBrush(shine), 6 * g.a);
    painter.restore();

    const QPolygonF inner = g.star(kInnerRadius);
    const QRectF innerBounds = inner.boundingRect();
    QLinearGradient core(alignedIn(innerBounds, -0.6, -1.0), alignedIn(innerBounds, 0.6, 1.0));
    core.setStops({{0.0, innerLight}, {0.52, innerMiddle}, {1.0, bodyMiddle}});
    const double glowWidth = 9 * g.a;
    // The core is a gradient, so this layer needs the full four-channel blur.
    const BlurredLayer glow =
        blurredLayer(painter, layerArea, innerBounds.adjusted(-glowWidth, -glowWidth, glowWidth, glowWidth), 2.2 * g.a,
                     [&](QPainter &p) { fillAndStroke(p, inner, QBrush(core), glowWidth); });
    // Drawn twice to strengthen the glow: an alpha of 0.5 builds up to 0.75. The sharp star then
    // goes on top, leaving the glow visible around its edge.
    painter.drawImage(glow.at, glow.image);
    painter.drawImage(glow.at, glow.image);
    fillAndStroke(painter, inner, QBrush(core), 9 * g.a);

    painter.restore();
}

// Only the source's alpha matters when a blur is done. With sigma zero or less the converted
// source comes back with its own colours, and a null image comes back null.
QImage gaussianBlurOneColour(const QImage &source, double sigma, QColor colour)
{
    QImage from = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || from.isNull())
        return from;
    QImage down = imageOfAlpha(blurBothWays(alphaPlaneOf(from), gaussianKernel(sigma)), colour);
    down.setDevicePixelRatio(source.devicePixelRatio());
    return down;
}

// Sigma is in the image's own pixels, whatever its pixel ratio, so callers scale it beforehand.
QImage gaussianBlur(const QImage &source, double sigma)
{
    QImage from = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || from.isNull())
        return from;
    const std::vector<float> kernel = gaussianKernel(sigma);
    QImage down = imageOf(blurBothWays(blurPlaneOf(from), kernel));
    // The rebuilt image starts at ratio 1, so the source's ratio is put back to keep its logical
    // size.
    down.setDevicePixelRatio(source.devicePixelRatio());
    return down;
}

} // namespace orvane
