#include "devserver/server/dev_map_image.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace orvane {

namespace {

constexpr int kDevMapGridStep = 32;
constexpr int kDevGlyphScale = 2; // device pixels per glyph cell

// 3×5 glyphs, one row per entry, the high bit on the left.
struct DevGlyph
{
    QChar ch;
    std::array<quint8, 5> rows;
};

constexpr std::array<DevGlyph, 15> kDevGlyphs{{
    {u'0', {0b111, 0b101, 0b101, 0b101, 0b111}}, {u'1', {0b010, 0b110, 0b010, 0b010, 0b111}},
    {u'2', {0b111, 0b001, 0b111, 0b100, 0b111}}, {u'3', {0b111, 0b001, 0b111, 0b001, 0b111}},
    {u'4', {0b101, 0b101, 0b111, 0b001, 0b001}}, {u'5', {0b111, 0b100, 0b111, 0b001, 0b111}},
    {u'6', {0b111, 0b100, 0b111, 0b101, 0b111}}, {u'7', {0b111, 0b001, 0b010, 0b010, 0b010}},
    {u'8', {0b111, 0b101, 0b111, 0b101, 0b111}}, {u'9', {0b111, 0b101, 0b111, 0b001, 0b111}},
    {u'.', {0b000, 0b000, 0b000, 0b000, 0b010}}, {u',', {0b000, 0b000, 0b000, 0b010, 0b100}},
    {u'-', {0b000, 0b000, 0b111, 0b000, 0b000}}, {u'/', {0b001, 0b001, 0b010, 0b100, 0b100}},
    {u' ', {0b000, 0b000, 0b000, 0b000, 0b000}},
}};

const DevGlyph *devGlyph(QChar ch)
{
    for (const DevGlyph &glyph : kDevGlyphs)
        if (glyph.ch == ch)
            return &glyph;
    return nullptr;
}

void devDrawCaption(QPainter &painter, const QString &caption, int width)
{
    const int advance = 4 * kDevGlyphScale;
    const int textWidth = int(caption.size()) * advance;
    const QRect box(4, 4, textWidth + 2 * kDevGlyphScale, 7 * kDevGlyphScale);
    if (box.right() > width)
        return; // too narrow for the caption: the grid and pin say enough
    painter.fillRect(box, QColor(255, 255, 255, 220));
    int x = box.left() + kDevGlyphScale;
    const int y = box.top() + kDevGlyphScale;
    for (const QChar ch : caption) {
        if (const DevGlyph *glyph = devGlyph(ch)) {
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph->rows[row] & (0b100 >> col))
                        painter.fillRect(x + col * kDevGlyphScale, y + row * kDevGlyphScale, kDevGlyphScale,
                                         kDevGlyphScale, QColor(0x33, 0x33, 0x33));
        }
        x += advance;
    }
}

void devDrawPin(QPainter &painter, int width, int height)
{
    const qreal radius = std::max<qreal>(1.5, std::min(width, height) / 12.0);
    const QPointF tip(width / 2.0, height / 2.0);
    const QPointF centre(tip.x(), tip.y() - radius * 2.2);
    QPainterPath pin;
    pin.moveTo(tip);
    pin.lineTo(centre.x() - radius * 0.8, centre.y() + radius * 0.6);
    pin.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 217, -254);
    pin.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x48, 0x3C));
    painter.drawPath(pin);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius * 0.4, radius * 0.4);
}

} // namespace

QByteArray devMapImagePng(int width, int height, const QString &caption)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    {
        QPainter painter(&image);
        painter.setPen(QColor(0xDD, 0xD8, 0xCF));
        for (int x = kDevMapGridStep; x < width; x += kDevMapGridStep)
            painter.drawLine(x, 0, x, height);
        for (int y = kDevMapGridStep; y < height; y += kDevMapGridStep)
            painter.drawLine(0, y, width, y);
        devDrawCaption(painter, caption, width);
        devDrawPin(painter, width, height);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace orvane
