/*
 * Draws the update badge as a tinted, rounded box with a text. The setters store their value and
 * call refresh(), which gets text and colour from lumetBadgeLook(); sizeHint() and paintEvent()
 * work from that result. An empty text_ stands for no badge: the size is 0 x 0 and nothing is
 * painted.
 */
#include "lumet/lumet_update_badge.h"

#include "lumet/lumet_prompt_rules.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

LumetUpdateBadge::LumetUpdateBadge(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void LumetUpdateBadge::setViewState(const LumetViewState &state)
{
    state_ = state;
    refresh();
}

void LumetUpdateBadge::setCopy(const LumetCopy &copy)
{
    copy_ = copy;
    refresh();
}

void LumetUpdateBadge::setTheme(const LumetTheme &theme)
{
    theme_ = theme;
    // Set on the widget because sizeHint() measures with font() and paintEvent() draws with it; it
    // comes before refresh() so that the new size counts.
    setFont(theme_.font(theme_.captionSize, QFont::DemiBold));
    refresh();
}

void LumetUpdateBadge::refresh()
{
    const auto look = lumetBadgeLook(state_, copy_, theme_);
    text_ = look ? look->text : QString();
    colour_ = look ? look->colour : QColor();
    setAccessibleName(text_);
    // The text may have changed the size hint, and the fixed size policy makes a layout follow it.
    updateGeometry();
    update();
}

QSize LumetUpdateBadge::sizeHint() const
{
    if (text_.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

void LumetUpdateBadge::paintEvent(QPaintEvent *)
{
    if (text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the centre of the 1-pixel border on pixel centres, so it is sharp
    // and not cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most a half circle at the ends: a badge 20 high has a box of 19, so a cornerRadius of 12
    // gives min(9.5, 6) = 6.
    const double radius = qMin(box.height() / 2, theme_.cornerRadius / 2);
    QColor fill = colour_;
    fill.setAlphaF(float(kFillOpacity));
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(colour_, 1));
    painter.drawPath(shape);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

} // namespace orvane
