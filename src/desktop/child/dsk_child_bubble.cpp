/*
 * Lays a content widget inside a message bubble and paints the rounded background behind it. The
 * side chosen at construction selects both the background and the text colours. A bare bubble has
 * no padding, leaves the content's palette alone and paints nothing.
 */
#include "desktop/child/dsk_child_bubble.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace orvane {

DskChildBubble::DskChildBubble(QWidget *content, bool mine, int maxWidth, bool bare, QWidget *parent)
    : QWidget(parent), mine_(mine), bare_(bare)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(bare ? QMargins() : kPadding);
    layout->addWidget(content);
    setMaximumWidth(maxWidth);
    // The limit on the whole bubble includes the padding, so the content gets what is left: with
    // maxWidth 400 and 12 on each side it may be 376 wide, and in a bare bubble the full 400.
    content->setMaximumWidth(maxWidth - layout->contentsMargins().left() - layout->contentsMargins().right());
    if (!bare) {
        // Starting from the content's own palette keeps its other colour roles; only the two text
        // roles change.
        QPalette palette = content->palette();
        palette.setColor(QPalette::WindowText, foreground());
        palette.setColor(QPalette::Text, foreground());
        content->setPalette(palette);
    }
}

QColor DskChildBubble::background() const
{
    const AppColors colours(AppColors::paletteOf());
    return mine_ ? colours.ownBubbleBg() : colours.peerBubbleBg();
}

QColor DskChildBubble::foreground() const
{
    const AppColors colours(AppColors::paletteOf());
    return mine_ ? colours.ownBubbleFg() : colours.peerBubbleFg();
}

void DskChildBubble::paintEvent(QPaintEvent *)
{
    if (bare_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, background());
}

} // namespace orvane
