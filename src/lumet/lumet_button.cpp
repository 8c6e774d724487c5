/*
 * Paints a rounded text button entirely from the theme, filled with either the accent or the
 * surface colour. setTheme() and setLabel() change the inputs, then ask for a new layout, since
 * the size hint follows font and text, and for a repaint. Press, hover and focus are drawn as
 * layers over the base fill.
 */
#include "lumet/lumet_button.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

LumetButton::LumetButton(const QString &label, bool primary, QWidget *parent)
    : QAbstractButton(parent), primary_(primary)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the veil in paintEvent() depends
    // on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LumetButton::setTheme(const LumetTheme &theme)
{
    theme_ = theme;
    setFont(theme_.font(theme_.bodySize, QFont::DemiBold));
    updateGeometry();
    update();
}

void LumetButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

QColor LumetButton::background() const
{
    QColor colour = primary_ ? theme_.accent : theme_.surface;
    // Halves the colour's own alpha, so a theme colour at 0.8 becomes 0.4.
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.5f);
    return colour;
}

QColor LumetButton::foreground() const { return primary_ ? theme_.onAccent : theme_.muted; }

QSize LumetButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The padding counts once per side, matching the inset paintEvent() gives the label.
    return {metrics.horizontalAdvance(text()) + 2 * kPadding, kHeight};
}

QSize LumetButton::minimumSizeHint() const { return sizeHint(); }

void LumetButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), theme_.cornerRadius, theme_.cornerRadius);
    painter.fillPath(shape, background());
    if (isEnabled() && (isDown() || underMouse())) {
        QColor veil = foreground();
        // Pressed is tested first, so a button both pressed and hovered gets 0.16.
        veil.setAlphaF(isDown() ? 0.16f : 0.08f);
        painter.fillPath(shape, veil);
    }
    if (hasFocus()) {
        QColor ring = theme_.text;
        ring.setAlphaF(0.4f);
        painter.setPen(QPen(ring, 2));
        painter.drawPath(shape);
    }
    QColor label = foreground();
    if (!isEnabled())
        label.setAlphaF(label.alphaF() * 0.5f);
    painter.setPen(label);
    painter.setFont(font());
    painter.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void LumetButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace orvane
