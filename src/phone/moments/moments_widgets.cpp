/*
 * Builds the shared parts of the moments pages: a bar of fixed height, a themed label and a round
 * painted button. The bar makes its title with the label function and takes ready-made widgets for
 * its two sides. Bar and label read their colours from the theme once, when they are made, while
 * the button keeps a theme of its own and reads the colours at each paint.
 */
#include "phone/moments/moments_widgets.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

// The bar is returned without a parent, so the caller has to place it. Either side widget may be
// null; one that is given becomes a child of the bar's side box through the layout.
QWidget *momentsBar(const OvixTheme &theme, const QString &title, QWidget *leading, QWidget *trailing)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("momentsBar"));
    // A plain child widget does not fill itself with the palette's window colour unless this is
    // set.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, theme.colours().barBg);
    bar->setPalette(palette);
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 8, 0);
    auto *left = new QWidget;
    auto *leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    if (leading)
        leftRow->addWidget(leading);
    leftRow->addStretch();
    auto *right = new QWidget;
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch();
    if (trailing)
        rightRow->addWidget(trailing);
    // Equal side boxes keep the title in the middle whatever they hold: in a bar 400 wide it has
    // the span from 116 to 280, less the layout's spacing, even with no trailing control.
    left->setFixedWidth(112);
    right->setFixedWidth(112);
    row->addWidget(left);
    row->addWidget(momentsLabel(theme, title, OvixTextRole::titleMedium, theme.colours().textPrimary,
                                QStringLiteral("momentsTitle")),
                   1, Qt::AlignCenter);
    row->addWidget(right);
    return bar;
}

QLabel *momentsLabel(const OvixTheme &theme, const QString &text, OvixTextRole role, const QColor &colour,
                     const QString &key)
{
    auto *label = new QLabel(text);
    // By default QLabel guesses the format and would render markup found in the text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.font(role));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

MomentsGlyphButton::MomentsGlyphButton(const OvixTheme &theme, Glyph glyph, int side, const QString &label,
                                       QWidget *parent)
    : QAbstractButton(parent), theme_(theme), glyph_(glyph), side_(side)
{
    // The button paints a glyph and has no text, so the label serves screen readers and the
    // tooltip.
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
}

// Shapes are measured in fractions of r and scale with the button, while pen widths stay fixed. A
// side of 56 gives a box of 54 and an r of 27, so the arms of the plus reach 10.8 from the centre.
void MomentsGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SkinPalette &colours = theme_.colours();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    QColor ink = isEnabled() ? colours.textPrimary : colours.textHint;
    switch (glyph_) {
    case Glyph::compose:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.accent);
        painter.drawEllipse(box);
        painter.setPen(QPen(colours.onAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - r * 0.4, c.y()), QPointF(c.x() + r * 0.4, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r * 0.4), QPointF(c.x(), c.y() + r * 0.4));
        return;
    case Glyph::friends:
        painter.setPen(QPen(ink, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(c.x(), c.y() - r * 0.28), r * 0.22, r * 0.22);
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock, so 0 to
        // 180 * 16 draws the upper half of the ellipse: the shoulders below the head.
        painter.drawArc(QRectF(c.x() - r * 0.42, c.y() + r * 0.02, r * 0.84, r * 0.7), 0, 180 * 16);
        return;
    case Glyph::remove:
        ink = isEnabled() ? colours.danger : colours.textHint;
        painter.setPen(QPen(ink, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(c.x() - r * 0.28, c.y() - r * 0.2, r * 0.56, r * 0.62));
        // The lid is wider than the bin, 0.8 r against 0.56 r, and lies 0.08 r above it, which
        // keeps the two apart.
        painter.drawLine(QPointF(c.x() - r * 0.4, c.y() - r * 0.28), QPointF(c.x() + r * 0.4, c.y() - r * 0.28));
        return;
    case Glyph::close:
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? colours.danger : colours.neutralFill);
        painter.drawEllipse(box);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - r * 0.35, c.y() - r * 0.35), QPointF(c.x() + r * 0.35, c.y() + r * 0.35));
        painter.drawLine(QPointF(c.x() + r * 0.35, c.y() - r * 0.35), QPointF(c.x() - r * 0.35, c.y() + r * 0.35));
        return;
    }
}

} // namespace orvane
