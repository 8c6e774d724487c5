/*
 * Paints one selectable card with its tick and turns input into a callback. The card makes no
 * choice itself: a left click, Space, Return or Enter only calls the tap callback, and the look
 * changes when the owner calls setSelected(), which shows the tick and repaints the border. The
 * constructor fixes the layout; afterwards only the subtitle and the selected state change.
 */
#include "desktop/signin/dsk_source_option.h"

#include "desktop/signin/flows/signin_label.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

DskSourceMark::DskSourceMark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dsk-source-mark"));
    setAccessibleName(QStringLiteral("已选择"));
    setFixedSize(kSide, kSide);
}

void DskSourceMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(OvixColors::accent(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath tick;
    // The points are fractions of the side, so the tick scales with kSide. At 18 it runs from
    // about (3.2, 9.4) through (7.4, 13.3) to (15.1, 5.0), leaving room for the 2 px pen's round
    // ends.
    tick.moveTo(kSide * 0.18, kSide * 0.52);
    tick.lineTo(kSide * 0.41, kSide * 0.74);
    tick.lineTo(kSide * 0.84, kSide * 0.28);
    painter.drawPath(tick);
}

// The card is white whatever the skin, so its texts and border take the light palette.
DskSourceOption::DskSourceOption(const OvixTheme &theme, const QString &key, const QString &title, QWidget *parent)
    : QWidget(parent), idleBorder_(AppColors::paletteOf().divider)
{
    setObjectName(key);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const SkinPalette &colours = AppColors::paletteOf();

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    QFont titleFont = theme.font(OvixTextRole::bodyMedium);
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    auto *titleLabel = signinLabel(titleFont, colours.textPrimary, key + QStringLiteral("-title"), this);
    titleLabel->setText(title);
    texts->addWidget(titleLabel);
    QFont subtitleFont = theme.font(OvixTextRole::bodySmall);
    subtitleFont.setPixelSize(12);
    subtitle_ = signinLabel(subtitleFont, colours.textSecondary, key + QStringLiteral("-sub"), this);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    mark_ = new DskSourceMark(this);
    // Matches the initial selected_ of false, because setSelected(false) would return early and
    // not hide it. A hidden mark takes no room in the layout.
    mark_->hide();
    line->addWidget(mark_, 0, Qt::AlignVCenter);
}

void DskSourceOption::setSubtitle(const QString &subtitle)
{
    subtitle_->setText(subtitle);
}

QString DskSourceOption::subtitle() const
{
    return subtitle_->text();
}

void DskSourceOption::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    mark_->setVisible(selected);
    update();
}

void DskSourceOption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double border = selected_ ? kSelectedBorder : 1.0;
    // Insets by half the pen width, 0.75 when selected and 0.5 when idle, so the border's outer
    // edge stays on the widget's edge in both states.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(selected_ ? OvixColors::accent() : idleBorder_, border));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

void DskSourceOption::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it; the
    // rect test lets the user cancel by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
    QWidget::mouseReleaseEvent(event);
}

void DskSourceOption::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
        onTap_();
        // Returning here keeps the handled key from reaching the parent; without a callback it
        // goes to the base class like other keys.
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
