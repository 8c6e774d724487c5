/*
 * Draws the pane's icons as vector strokes and provides a button that shows one of them with an
 * optional label. Shapes are given as fractions of the box, so one description serves different
 * sizes. The button's sizeHint and paintEvent measure the label by the same formula, which must
 * stay the same in both for the text to fit. paintEvent lays down the badge or hover background
 * first, then the icon, then the label.
 */
#include "desktop/panes/moments/dsk_moment_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

// Four curves run from the bottom tip up the left side to the notch at (0.5, 0.28) and back down
// the right. The right half mirrors the left, x becoming 1 - x (0.22 and 0.78, 0.36 and 0.64), so
// a change to one side needs its counterpart on the other.
QPainterPath dskMomentHeart(const QRectF &b)
{
    const double w = b.width(), h = b.height(), x = b.left(), y = b.top();
    QPainterPath path;
    path.moveTo(x + w * 0.5, y + h * 0.88);
    path.cubicTo(x + w * 0.05, y + h * 0.58, x + w * 0.02, y + h * 0.28, x + w * 0.22, y + h * 0.16);
    path.cubicTo(x + w * 0.36, y + h * 0.08, x + w * 0.47, y + h * 0.16, x + w * 0.5, y + h * 0.28);
    path.cubicTo(x + w * 0.53, y + h * 0.16, x + w * 0.64, y + h * 0.08, x + w * 0.78, y + h * 0.16);
    path.cubicTo(x + w * 0.98, y + h * 0.28, x + w * 0.95, y + h * 0.58, x + w * 0.5, y + h * 0.88);
    path.closeSubpath();
    return path;
}

} // namespace

void paintDskMomentIcon(QPainter &painter, DskMomentIcon icon, const QRectF &box, const QColor &colour)
{
    // Pen, brush and hints set here must not leak to the caller, so the cases leave by break, not
    // return, to reach restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = box.width();
    // The stroke grows with the icon but keeps a minimum: a box of 18 gives 1.5, while a box of 12
    // would give 1.0 and is raised to 1.2.
    QPen pen(colour, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The inset leaves room for the stroke, half of which lies outside its path: a box of 18 loses
    // 1.44 on each side, and the half stroke is 0.75.
    const QRectF b = box.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08);
    switch (icon) {
    case DskMomentIcon::like:
        painter.drawPath(dskMomentHeart(b));
        break;
    case DskMomentIcon::liked:
        painter.setBrush(colour);
        painter.drawPath(dskMomentHeart(b));
        break;
    case DskMomentIcon::comment: {
        QPainterPath path;
        // The bubble ends at 0.1 + 0.66 = 0.76 of the height; the rest below is for the two lines
        // of the tail, which meet at the bottom edge.
        const QRectF bubble(b.left(), b.top() + b.height() * 0.1, b.width(), b.height() * 0.66);
        path.addRoundedRect(bubble, s * 0.16, s * 0.16);
        painter.drawPath(path);
        painter.drawLine(QPointF(b.left() + b.width() * 0.28, bubble.bottom()),
                         QPointF(b.left() + b.width() * 0.2, b.bottom()));
        painter.drawLine(QPointF(b.left() + b.width() * 0.2, b.bottom()),
                         QPointF(b.left() + b.width() * 0.46, bubble.bottom()));
        break;
    }
    case DskMomentIcon::remove: {
        const double l = b.left(), t = b.top(), w = b.width(), h = b.height();
        painter.drawLine(QPointF(l, t + h * 0.2), QPointF(l + w, t + h * 0.2));
        painter.drawLine(QPointF(l + w * 0.36, t + h * 0.2), QPointF(l + w * 0.4, t));
        painter.drawLine(QPointF(l + w * 0.4, t), QPointF(l + w * 0.6, t));
        painter.drawLine(QPointF(l + w * 0.6, t), QPointF(l + w * 0.64, t + h * 0.2));
        // The body starts on the lid line at 0.2 and takes the remaining 0.8 of the height.
        painter.drawRoundedRect(QRectF(l + w * 0.14, t + h * 0.2, w * 0.72, h * 0.8), s * 0.08, s * 0.08);
        painter.drawLine(QPointF(l + w * 0.4, t + h * 0.4), QPointF(l + w * 0.4, t + h * 0.8));
        painter.drawLine(QPointF(l + w * 0.6, t + h * 0.4), QPointF(l + w * 0.6, t + h * 0.8));
        break;
    }
    case DskMomentIcon::lock: {
        const double l = b.left(), t = b.top(), w = b.width(), h = b.height();
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. Its centre lies at 0.3 of the height, where the two straight sides take over
        // and run down to the body at 0.45.
        painter.drawArc(QRectF(l + w * 0.25, t, w * 0.5, h * 0.6), 0, 180 * 16);
        painter.drawLine(QPointF(l + w * 0.25, t + h * 0.3), QPointF(l + w * 0.25, t + h * 0.45));
        painter.drawLine(QPointF(l + w * 0.75, t + h * 0.3), QPointF(l + w * 0.75, t + h * 0.45));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(l + w * 0.12, t + h * 0.45, w * 0.76, h * 0.55), s * 0.08, s * 0.08);
        break;
    }
    case DskMomentIcon::back:
        painter.drawLine(QPointF(b.left() + b.width() * 0.66, b.top() + b.height() * 0.1),
                         QPointF(b.left() + b.width() * 0.28, b.center().y()));
        painter.drawLine(QPointF(b.left() + b.width() * 0.28, b.center().y()),
                         QPointF(b.left() + b.width() * 0.66, b.bottom() - b.height() * 0.1));
        break;
    case DskMomentIcon::add:
        painter.drawLine(QPointF(b.center().x(), b.top() + b.height() * 0.1),
                         QPointF(b.center().x(), b.bottom() - b.height() * 0.1));
        painter.drawLine(QPointF(b.left() + b.width() * 0.1, b.center().y()),
                         QPointF(b.right() - b.width() * 0.1, b.center().y()));
        break;
    case DskMomentIcon::image: {
        painter.drawRoundedRect(b, s * 0.1, s * 0.1);
        // Both sides come from s, which keeps this a circle whatever the proportions of b.
        painter.drawEllipse(QRectF(b.left() + b.width() * 0.6, b.top() + b.height() * 0.18, s * 0.16, s * 0.16));
        QPainterPath hill;
        // The path is left open and the brush is empty, so it shows as two slopes without a base
        // line.
        hill.moveTo(b.left(), b.bottom() - b.height() * 0.15);
        hill.lineTo(b.left() + b.width() * 0.38, b.top() + b.height() * 0.45);
        hill.lineTo(b.right(), b.bottom() - b.height() * 0.1);
        painter.drawPath(hill);
        break;
    }
    case DskMomentIcon::world:
        painter.drawEllipse(b);
        // A second ellipse of full height but 0.4 of the width reads as the globe's curved
        // meridians.
        painter.drawEllipse(QRectF(b.center().x() - b.width() * 0.2, b.top(), b.width() * 0.4, b.height()));
        painter.drawLine(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()));
        break;
    case DskMomentIcon::close:
        painter.drawLine(b.topLeft() + QPointF(s * 0.1, s * 0.1), b.bottomRight() - QPointF(s * 0.1, s * 0.1));
        painter.drawLine(b.topRight() + QPointF(-s * 0.1, s * 0.1), b.bottomLeft() + QPointF(s * 0.1, -s * 0.1));
        break;
    }
    painter.restore();
}

DskMomentIconButton::DskMomentIconButton(DskMomentIcon icon, const QString &label, QColor colour, int iconSize,
                                         QWidget *parent)
    : QAbstractButton(parent), icon_(icon), colour_(colour), iconSize_(iconSize)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent relies on that to
    // update the hover look.
    setAttribute(Qt::WA_Hover);
    QFont small = font();
    small.setPixelSize(13);
    setFont(small);
}

QSize DskMomentIconButton::sizeHint() const
{
    // The 4 is the gap between icon and label. An icon of 18 without a label gives max(28, 30) =
    // 30 wide and max(28, 28) = 28 high.
    const int label = text().isEmpty() ? 0 : 4 + QFontMetrics(font()).horizontalAdvance(text());
    return QSize(std::max(28, 12 + iconSize_ + label), std::max(28, iconSize_ + 10));
}

void DskMomentIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A default QColor is invalid and means no badge. A badge replaces the hover wash and darkens
    // under the pointer instead.
    if (badge_.isValid()) {
        const double side = iconSize_ + 8;
        painter.setPen(Qt::NoPen);
        painter.setBrush(underMouse() && isEnabled() ? badge_.darker(115) : badge_);
        painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    } else if (underMouse() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover_);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // A disabled button keeps its colour but is drawn with alpha 110 of 255.
    const QColor colour = isEnabled() ? colour_ : QColor(colour_.red(), colour_.green(), colour_.blue(), 110);
    const int label = text().isEmpty() ? 0 : 4 + QFontMetrics(font()).horizontalAdvance(text());
    // Icon, gap and label are centred as one block: width 60, icon 18 and label 22 put the icon at
    // 10.
    const double left = (width() - iconSize_ - label) / 2.0;
    const QRectF iconBox(left, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
    paintDskMomentIcon(painter, icon_, iconBox, colour);
    if (label > 0) {
        // The background may have left the painter without a pen, and the icon call restored that
        // state, so the text needs its own.
        painter.setPen(colour);
        painter.drawText(QRectF(iconBox.right() + 4, 0, label, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace orvane
