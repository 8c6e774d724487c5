/*
 * Provides the tappable rows of the account tab and the small marks painted for it. A row lays out
 * glyph, label and chevron as child widgets and paints only the hover tint and divider itself; its
 * setters and hover events change a flag and request a repaint. The coming-soon row is an ordinary
 * row with a fixed title and glyph, whose behaviour is the callback passed in. The painted marks
 * take their colour from the theme at construction.
 */
#include "phone/me/me_rows.h"

#include "friends/friend_page_kit.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

MeNavRow::MeNavRow(const OvixTheme &theme, QWidget *glyph, const QString &label, const QString &key,
                   std::function<void()> action, QWidget *parent)
    : QWidget(parent), theme_(theme), label_(label), action_(std::move(action))
{
    setObjectName(key);
    setAccessibleName(label);
    setMinimumHeight(kMinHeight);
    setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(kInset, 0, 12, 0);
    line->setSpacing(kGap);
    glyph->setFixedSize(kGlyphSide, kGlyphSide);
    // The layout makes the row the glyph's parent, so the row deletes it. The label's stretch of 1
    // below keeps the chevron at the right edge.
    line->addWidget(glyph);
    line->addWidget(friendLabel(theme, label, 16, theme.colours().textPrimary, key + QStringLiteral("-label")), 1);
    line->addWidget(friendChevron(theme.colours().textHint));
}

void MeNavRow::setDivider(bool divider)
{
    divider_ = divider;
    update();
}

void MeNavRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tint is painted before the divider, which would otherwise be covered by it. The divider
    // fills the bottom pixel line: in a row 56 high it lies at y = 55.
    if (hovered_)
        painter.fillRect(rect(), ovixStateLayer(theme_.colours().textPrimary, OvixInteraction::hovered));
    if (divider_)
        painter.fillRect(QRect(dividerStart(), height() - 1, width() - dividerStart(), 1), theme_.colours().divider);
}

void MeNavRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row cancels the tap, and a row without an action ignores it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
        action_();
}

void MeNavRow::enterEvent(QEnterEvent *)
{
    hovered_ = true;
    update();
}

void MeNavRow::leaveEvent(QEvent *)
{
    hovered_ = false;
    update();
}

ComingSoonTile::ComingSoonTile(const OvixTheme &theme, std::function<void()> tellComing, QWidget *parent)
    : MeNavRow(theme, new MeServicesGlyph(theme), QStringLiteral("服务"), QStringLiteral("meItem-services"),
               std::move(tellComing), parent)
{
}

MeServicesGlyph::MeServicesGlyph(const OvixTheme &theme, QWidget *parent)
    : QWidget(parent), colour_(theme.colours().accent)
{
}

void MeServicesGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    // The 6 pixels are a 2 pixel margin on each side and a 2 pixel gap. With a side of 24 a cell
    // is 9 wide, and tiles start at 2 and 13 and end at 22.
    const double cell = (side - 6) / 2;
    for (int i = 0; i < 4; ++i) {
        QColor colour = colour_;
        // One tile lighter, so the mark reads as a set of services rather than a grid.
        if (i == 3)
            colour.setAlphaF(0.45);
        // i % 2 is the column and i / 2 the row, so the lighter tile, index 3, is at the bottom
        // right.
        const QRectF tile(2 + (i % 2) * (cell + 2), 2 + (i / 2) * (cell + 2), cell, cell);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(tile, 2.5, 2.5);
    }
}

MeQrButton::MeQrButton(const OvixTheme &theme, QWidget *parent)
    : QAbstractButton(parent), colour_(theme.colours().textSecondary)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("我的二维码"));
}

void MeQrButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = 18;
    const QPointF origin((width() - side) / 2, (height() - side) / 2);
    const double finder = 7;
    painter.setPen(QPen(colour_, 1.6));
    painter.setBrush(Qt::NoBrush);
    // The three finder squares of a QR code, each with its centre dot.
    const QPointF corners[3] = {origin, origin + QPointF(side - finder, 0), origin + QPointF(0, side - finder)};
    for (const QPointF &corner : corners) {
        // Pen and brush are set again for every corner because the centre dot below switches to no
        // pen and a filled brush.
        painter.setPen(QPen(colour_, 1.6));
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.8 is half the pen width, so the stroke's outer edge fills exactly the 7
        // by 7 square. The dot of 2 starts at 2.5, which centres it.
        painter.drawRect(QRectF(corner + QPointF(0.8, 0.8), QSizeF(finder - 1.6, finder - 1.6)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawRect(QRectF(corner + QPointF(2.5, 2.5), QSizeF(2, 2)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    // The fourth corner starts at 11 in the 18 wide mark. The second square ends at 11 + 4.4 + 2.6
    // = 18, flush with the edge.
    const QPointF data = origin + QPointF(side - finder, side - finder);
    painter.drawRect(QRectF(data, QSizeF(2.6, 2.6)));
    painter.drawRect(QRectF(data + QPointF(4.4, 0), QSizeF(2.6, 2.6)));
    painter.drawRect(QRectF(data + QPointF(2.2, 4.4), QSizeF(2.6, 2.6)));
}

} // namespace orvane
