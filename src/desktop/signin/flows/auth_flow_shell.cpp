/*
 * Holds the column that the step frames share: a header, a scrolling body that takes the spare
 * height, and a bottom bar outside the scroll area, so that it stays in place while the body
 * moves. Body and bar can be exchanged at each step; Qt parenting makes the shell their owner, and
 * it disposes of the ones they replace. The constructor puts the column in no layout, so a
 * subclass has to place it. Back requests end in runBack(), which does nothing until an action is
 * set.
 */
#include "desktop/signin/flows/auth_flow_shell.h"

#include "desktop/signin/flows/auth_step_header.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

AuthFlowShell::AuthFlowShell(const OvixTheme &theme, int step, QWidget *parent) : QWidget(parent)
{
    column_ = new QWidget(this);
    column_->setObjectName(QStringLiteral("authFlowColumn"));
    auto *items = new QVBoxLayout(column_);
    items->setContentsMargins(0, 0, 0, kBottomGap);
    items->setSpacing(0);
    header_ = new AuthStepHeader(theme, step, column_);
    items->addWidget(header_);
    scroll_ = new QScrollArea(column_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    items->addWidget(scroll_, 1);
    items->addSpacing(kBodyGap);
    auto *bottom = new QWidget(column_);
    bottomHolder_ = new QVBoxLayout(bottom);
    bottomHolder_->setContentsMargins(0, 0, 0, 0);
    bottomHolder_->setSpacing(0);
    items->addWidget(bottom);
}

int AuthFlowShell::step() const
{
    return header_->step();
}

void AuthFlowShell::setStep(int step)
{
    header_->setStep(step);
}

void AuthFlowShell::setBody(QWidget *body)
{
    // takeWidget() returns the holder made by an earlier call, and the old body goes with it.
    // Deletion is deferred because the call may come from a signal of a widget inside that body.
    QWidget *old = scroll_->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    body_ = body;
    if (!body)
        return;
    // The step keeps its natural height at the top; the scroll view's free space stays below.
    auto *holder = new QWidget;
    auto *items = new QVBoxLayout(holder);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    items->addWidget(body);
    items->addStretch(1);
    scroll_->setWidget(holder);
    // setWidget turns the fill on; the page's own background shows through.
    holder->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
}

void AuthFlowShell::setBottomBar(QWidget *bar)
{
    // Passing the current bar again skips the disposal, which would otherwise delete the bar that
    // is about to be added.
    if (bottomBar_ && bottomBar_ != bar) {
        bottomHolder_->removeWidget(bottomBar_);
        bottomBar_->hide();
        bottomBar_->deleteLater();
    }
    bottomBar_ = bar;
    if (bar) {
        bottomHolder_->addWidget(bar);
        // Shown explicitly, which also brings back a bar that had been hidden before.
        bar->show();
    }
}

void AuthFlowShell::runBack()
{
    if (back_)
        back_();
}

// target is the clickable area, while iconSize only scales the drawn chevron, so a small arrow can
// have a large hit area.
AuthBackButton::AuthBackButton(QColor colour, int iconSize, QSize target, QWidget *parent)
    : QAbstractButton(parent), colour_(colour), iconSize_(iconSize)
{
    setObjectName(QStringLiteral("authStepBack"));
    setToolTip(QStringLiteral("返回"));
    setAccessibleName(QStringLiteral("返回"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(target);
}

void AuthBackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = iconSize_;
    const QPointF c = QRectF(rect()).center();
    QPainterPath chevron;
    // The offsets scale with the icon size around the centre. For size 22 the chevron reaches 3.96
    // to each side and 7.92 up and down, and the pen below is 2.2 wide; the 1.5 minimum applies to
    // sizes under 15.
    chevron.moveTo(c.x() + s * 0.18, c.y() - s * 0.36);
    chevron.lineTo(c.x() - s * 0.18, c.y());
    chevron.lineTo(c.x() + s * 0.18, c.y() + s * 0.36);
    QColor ink = colour_;
    if (underMouse())
        ink = ink.darker(130);
    painter.setPen(QPen(ink, qMax(1.5, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
}

} // namespace orvane
