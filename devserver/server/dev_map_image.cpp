/*
 * Paints a placeholder map into an in-memory image and returns it encoded as PNG. The layers go
 * down in a fixed order, each over the one before: background, grid, caption, pin. The caption
 * comes from a small bitmap font in this code, looked up character by character and painted as
 * filled squares.
 */
#include "devserver/server/dev_map_image.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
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

// Read each row as three pixels: '7' is 111, 001, 010, 010, 010, a full top bar and then a stroke
// stepping in to the middle column.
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

// Answers nullptr for a character outside the table; the caption then shows a gap in its place.
const DevGlyph *devGlyph(QChar ch)
{
    for (const DevGlyph &glyph : kDevGlyphs)
        if (glyph.ch == ch)
            return &glyph;
    return nullptr;
}

void devDrawCaption(QPainter &painter, const QString &caption, int width)
{
    // Three columns and an empty one between glyphs: 4 cells of 2 pixels, so 8 pixels a character.
    const int advance = 4 * kDevGlyphScale;
    const int textWidth = int(caption.size()) * advance;
    // Ten characters give 80 pixels of text and a box 84 wide and 14 high (five rows and a cell of
    // margin above and below). Its right() is 87, so a picture 80 wide gets no caption.
    const QRect box(4, 4, textWidth + 2 * kDevGlyphScale, 7 * kDevGlyphScale);
    if (box.right() > width)
        return; // too narrow for the caption: the grid and the point say enough
    painter.fillRect(box, QColor(255, 255, 255, 220));
    int x = box.left() + kDevGlyphScale;
    const int y = box.top() + kDevGlyphScale;
    for (const QChar ch : caption) {
        if (const DevGlyph *glyph = devGlyph(ch)) {
            // The mask walks from the left column to the right: row 0b110 fills columns 0 and 1
            // and leaves column 2 bare.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph->rows[row] & (0b100 >> col))
                        painter.fillRect(x + col * kDevGlyphScale, y + row * kDevGlyphScale, kDevGlyphScale,
                                         kDevGlyphScale, QColor(0x33, 0x33, 0x33));
        }
        // Also for an unknown character, since the box was measured from the full caption length.
        x += advance;
    }
}

// The point itself, as a small ringed dot: the client draws its own pin over the picture, and
// a second pin beside it would read as a second place.
void devDrawPin(QPainter &painter, int width, int height)
{
    // A fortieth of the shorter side, within limits: 100 pixels give 2.5, anything under 60 stays
    // at 1.5 and anything over 160 at 4.
    const qreal radius = std::clamp<qreal>(std::min(width, height) / 40.0, 1.5, 4.0);
    const QPointF point(width / 2.0, height / 2.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, std::max<qreal>(1, radius / 2)));
    painter.setBrush(QColor(0xE5, 0x48, 0x3C));
    painter.drawEllipse(point, radius, radius);
}

} // namespace

QByteArray devMapImagePng(int width, int height, const QString &caption)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    {
        // The block ends the painter before the image is encoded.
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
