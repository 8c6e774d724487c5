/*
 * Builds the leading end of a top bar, a back control followed by a scroll-to-top button, and
 * keeps its width in step with what is visible. appBarScrollToTopSlots looks the page up in its
 * stack, makes the row and returns it with its width at that moment. Later changes enter through
 * setShowing, from the owner, and showEvent, which asks the stack again; both lead to layOut when
 * something changed. The returned width is a snapshot, so after either change the current value
 * comes from leadingWidth().
 */
#include "ui/kit/app_bar_scroll_slots.h"

#include "ui/kit/scroll_to_top_button.h"
#include "ui/nav/page_stack.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

int appBarScrollToTopLeadingWidth(bool pageToReturnTo, bool showing)
{
    return (pageToReturnTo ? AppBarScrollToTopLeading::kSlotWidth : 0) +
           (showing ? AppBarScrollToTopLeading::kSlotWidth : 0);
}

bool appBarHasPageToReturnTo(const QWidget *inside)
{
    // A widget outside a route, or in a route that is on no stack, counts as having nothing
    // beneath it. With routes A, B the answer is false for A, even while B covers it, and true for
    // B.
    const PageRoute *route = PageRoute::of(inside);
    if (!route || !route->stack())
        return false;
    const std::vector<PageRoute *> &routes = route->stack()->routes();
    return !routes.empty() && routes.front() != route;
}

AppBarBackButton::AppBarBackButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("appBarBack"));
    setToolTip(QStringLiteral("返回"));
    setAccessibleName(QStringLiteral("返回"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_Hover);
    // The stack is looked up at click time, so a button made before its page was pushed still
    // finds it; without a stack the click does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (PageStack *stack = PageStack::of(this))
            stack->maybePop();
    });
}

void AppBarBackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = palette().color(QPalette::ButtonText);
    paintTopBarButtonWash(painter, *this);
    // A chevron pointing the way back: to the left, or to the right in right-to-left text.
    const QPointF c = QRectF(rect()).center();
    const double s = 22;
    // Flipping the sign mirrors the x offsets only. In the 40 square the tip lies at x 16.04 and
    // the ends at 23.52; right-to-left puts them at 23.96 and 16.48.
    const double dir = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    QPainterPath chevron;
    chevron.moveTo(c.x() + dir * s * 0.16, c.y() - s * 0.34);
    chevron.lineTo(c.x() - dir * s * 0.18, c.y());
    chevron.lineTo(c.x() + dir * s * 0.16, c.y() + s * 0.34);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
}

namespace {

QWidget *appBarSlot(QWidget *parent)
{
    auto *slot = new QWidget(parent);
    auto *centre = new QHBoxLayout(slot);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    centre->setAlignment(Qt::AlignCenter);
    return slot;
}

} // namespace

AppBarScrollToTopLeading::AppBarScrollToTopLeading(QAbstractScrollArea *scroll, std::function<void(bool)> onVisible,
                                                   bool showing, bool toLatest, bool pageToReturnTo, QWidget *parent)
    : QWidget(parent), showing_(showing)
{
    setObjectName(QStringLiteral("appBarLeading"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    buttonSlot_ = appBarSlot(this);
    button_ = new ScrollToTopButton(scroll, std::move(onVisible), toLatest, buttonSlot_);
    buttonSlot_->layout()->addWidget(button_);
    row_->addWidget(buttonSlot_);
    // Needs buttonSlot_ in place, since adding the back control runs layOut. With false it returns
    // early because back_ is still null, so the call below is what sets the first width.
    setPageToReturnTo(pageToReturnTo);
    layOut();
}

void AppBarScrollToTopLeading::setShowing(bool showing)
{
    if (showing == showing_)
        return;
    showing_ = showing;
    layOut();
}

// The stack's answer replaces the constructor's flag on every show, and may remove the back
// control as well as add it.
void AppBarScrollToTopLeading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A bar built before its page was pushed finds its place in the stack now.
    setPageToReturnTo(appBarHasPageToReturnTo(this));
}

void AppBarScrollToTopLeading::setPageToReturnTo(bool back)
{
    if (back == (back_ != nullptr))
        return;
    if (back) {
        backSlot_ = appBarSlot(this);
        back_ = new AppBarBackButton(backSlot_);
        backSlot_->layout()->addWidget(back_);
        row_->insertWidget(0, backSlot_);
        backSlot_->setFixedWidth(kSlotWidth);
        // A child made after its parent became visible starts hidden, so it has to be shown
        // explicitly.
        backSlot_->show();
    } else {
        // Deletion waits for the event loop, so hiding takes the slot out of the row at once. The
        // button is the slot's child and goes with it; both pointers are cleared before layOut
        // reads back_ through leadingWidth().
        backSlot_->hide();
        backSlot_->deleteLater();
        backSlot_ = nullptr;
        back_ = nullptr;
    }
    layOut();
}

void AppBarScrollToTopLeading::layOut()
{
    buttonSlot_->setFixedWidth(showing_ ? kSlotWidth : 0);
    setFixedWidth(leadingWidth());
    updateGeometry();
}

AppBarScrollToTopSlots appBarScrollToTopSlots(QWidget *context, QAbstractScrollArea *scroll,
                                              std::function<void(bool)> onVisible, bool showing, bool toLatest)
{
    auto *leading = new AppBarScrollToTopLeading(scroll, std::move(onVisible), showing, toLatest,
                                                 appBarHasPageToReturnTo(context), context);
    return {leading, leading->leadingWidth()};
}

} // namespace orvane
