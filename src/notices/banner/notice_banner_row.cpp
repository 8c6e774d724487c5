/*
 * Draws one notice's row and its round close button, and turns mouse and keyboard input into two
 * callbacks. A left press and release inside the row, or Return, Enter or Space, runs the open
 * callback; a click on the button runs the close callback. The event handlers keep the hovered and
 * pressed flags, and paintEvent picks the row's fill from them. Colours are copied from the theme
 * at construction.
 */
#include "notices/banner/notice_banner_row.h"

#include "notices/banner/notice_banner_text.h"
#include "notices/notice_event.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

NoticeBannerCloseButton::NoticeBannerCloseButton(const OvixTheme &theme, QWidget *parent)
    : QAbstractButton(parent), cross_(theme.colours().textHint), hover_(theme.colours().neutralFill)
{
    setToolTip(QStringLiteral("关闭"));
    setAccessibleName(QStringLiteral("关闭"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSide, kSide);
}

void NoticeBannerCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // One pixel stays free on each side for the smoothed edge: a side of 24 gives a circle 22 wide
    // centred at 12, and the cross runs from 7.5 to 16.5.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse() || isDown() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover_);
        painter.drawEllipse(box);
    }
    QPen pen(isDown() ? cross_.darker(130) : cross_, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF c = box.center();
    const double arm = 4.5;
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

NoticeBannerRow::NoticeBannerRow(const NoticeEvent &event, const OvixTheme &theme, std::function<void()> open,
                                 std::function<void()> close, QWidget *parent)
    : QWidget(parent), hoverFill_(theme.colours().softFill), open_(std::move(open))
{
    setObjectName(QStringLiteral("notice-item-") + event.id);
    setAccessibleName(event.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(kPadding);
    line->setSpacing(6);
    text_ = new NoticeBannerText(event.title, event.text, theme, this);
    text_->setObjectName(QStringLiteral("notice-text-") + event.id);
    line->addWidget(text_, 1);
    // The cross sits on the first line of text.
    auto *side = new QVBoxLayout;
    // Half the difference between font height and button side goes above the button: a height of
    // 30 gives (30 - 24) / 2 = 3.
    side->setContentsMargins(0, (text_->fontMetrics().height() - NoticeBannerCloseButton::kSide) / 2, 0, 0);
    close_ = new NoticeBannerCloseButton(theme, this);
    close_->setObjectName(QStringLiteral("notice-close-") + event.id);
    side->addWidget(close_);
    // The stretch takes the spare height, so the button stays at the top when the text wraps to
    // more lines.
    side->addStretch(1);
    line->addLayout(side);
    connect(close_, &QAbstractButton::clicked, this, [dismiss = std::move(close)] { dismiss(); });
}

void NoticeBannerRow::paintEvent(QPaintEvent *)
{
    // An idle row paints nothing and lets the card behind it show.
    if (!hovered_ && !pressed_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    QColor fill = hoverFill_;
    // A press strengthens the hover colour: an alpha of 0.1 becomes 0.18, while 0.6 would give
    // 1.08 and is capped at 1.
    if (pressed_)
        fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.8f));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 3, -4, -3), 7, 7);
}

void NoticeBannerRow::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void NoticeBannerRow::leaveEvent(QEvent *event)
{
    hovered_ = false;
    // Forgetting the press here means a later release opens nothing without a new press.
    pressed_ = false;
    update();
    QWidget::leaveEvent(event);
}

void NoticeBannerRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
    event->accept();
}

void NoticeBannerRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    // The pressed look is cleared before the callback, which runs last and finds the row's state
    // settled.
    pressed_ = false;
    update();
    event->accept();
    // The row also gets the release when the pointer was dragged off it, so letting go outside
    // cancels the tap.
    if (rect().contains(event->position().toPoint()) && open_)
        open_();
}

void NoticeBannerRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        if (open_)
            open_();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace orvane
