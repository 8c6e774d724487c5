#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace orvane {

// The line glyphs of the favourites pages, painted from geometry.
enum class FavoriteGlyph { text, link, image, file, forward, rename, tag, remove };

// The glyph of a favourite's kind: link, image, file, or text for "text" and any other kind.
FavoriteGlyph favoriteKindGlyph(const QString &favType);
void paintFavoriteGlyph(QPainter &painter, FavoriteGlyph glyph, const QRectF &box, const QColor &colour);
// The glyph as an icon in black, for controls that tint their icons.
QIcon favoriteGlyphIcon(FavoriteGlyph glyph);

// A glyph alone, at a square side.
class FavoriteGlyphIcon final : public QWidget
{
public:
    FavoriteGlyphIcon(FavoriteGlyph glyph, QColor colour, int side, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FavoriteGlyph glyph_;
    QColor colour_;
    int side_;
};

// A round icon button of a title bar; its label is its tooltip and accessible name.
class FavoriteGlyphButton final : public QAbstractButton
{
public:
    FavoriteGlyphButton(FavoriteGlyph glyph, QColor colour, const QString &label, const QString &key,
                        QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    FavoriteGlyph glyph_;
    QColor colour_;
    bool hovered_ = false;
};

} // namespace orvane
