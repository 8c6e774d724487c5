#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

namespace orvane {

enum class CaptionGlyph { minimize, maximize, restore, close };

// "CaptionGlyph.restore" and so on.
QString captionGlyphText(CaptionGlyph glyph);

// One stroke of a window-button glyph, in the order drawn.
struct CaptionGlyphPart
{
    enum class Ink {
        solid,   // filled with the stroke colour
        outline, // outlined in the stroke colour
        covered, // filled with the fill colour, then outlined: hides what lies behind it
    };
    Ink ink = Ink::solid;
    QPainterPath path;
};

inline constexpr double kCaptionGlyphLine = 1.5;
// The box every glyph is centred in.
inline constexpr double kCaptionGlyphBox = 16;

// The parts of a glyph centred on a point.
QList<CaptionGlyphPart> captionGlyphParts(CaptionGlyph glyph, QPointF centre);
void paintCaptionGlyph(QPainter &painter, CaptionGlyph glyph, QPointF centre, const QColor &stroke, const QColor &fill);

// A window-button glyph as a widget of its own, so the maximise and restore glyphs carry keys.
class DskCaptionMark : public QWidget
{
public:
    explicit DskCaptionMark(CaptionGlyph glyph, QWidget *parent = nullptr);

    void setGlyph(CaptionGlyph glyph);
    CaptionGlyph glyph() const { return glyph_; }
    void setColours(const QColor &stroke, const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CaptionGlyph glyph_;
    QColor stroke_;
    QColor fill_;
};

} // namespace orvane
