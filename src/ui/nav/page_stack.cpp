/*
 * Keeps the routes of one window in a vector whose last element is the top, and keeps page
 * visibility, geometry, focus, signals and observers in step with it. open() and setRoot() put
 * routes in, and push() is open() plus a wait for the route's popped signal. Routes leave the
 * vector through take(), which remove(), setRoot() and the destructor call. Back, from maybePop()
 * or the Esc filter, asks the top route's guards first. Routes that leave are deleted only after
 * the signals and observers have had their pointer.
 */
#include "ui/nav/page_stack.h"

#include "core/async/signal_once.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>

namespace orvane {
namespace {

// Links a page widget to its route: set by the PageRoute constructor, cleared by take(), read by
// PageRoute::of().
constexpr char kRouteProperty[] = "orvane.pageRoute";

} // namespace

void NavigatorObserver::didPush(PageRoute *, PageRoute *) {}
void NavigatorObserver::didPop(PageRoute *, PageRoute *) {}
void NavigatorObserver::didRemove(PageRoute *, PageRoute *) {}
void NavigatorObserver::didChangeTop(PageRoute *, PageRoute *) {}

PageRoute::PageRoute(PageStack *stack, QWidget *page, RouteOptions options)
    : QObject(stack), stack_(stack), page_(page), options_(std::move(options))
{
    page->setProperty(kRouteProperty, QVariant::fromValue<QObject *>(this));
}

bool PageRoute::isCurrent() const { return active_ && stack_->top() == this; }

int PageRoute::addPopGuard(PopGuard guard)
{
    // Ids count up from 1 and are not reused, so an old id cannot remove a newer guard.
    guards_.emplace_back(++nextGuard_, std::move(guard));
    return nextGuard_;
}

void PageRoute::removePopGuard(int id)
{
    std::erase_if(guards_, [id](const auto &entry) { return entry.first == id; });
}

bool PageRoute::mayPop() const
{
    // A guard may remove guards while it runs: ask a copy.
    const auto guards = guards_;
    // Stops at the first guard that refuses, so later ones are not asked; with no guards the route
    // may go.
    return std::all_of(guards.begin(), guards.end(), [](const auto &entry) { return entry.second(); });
}

PageRoute *PageRoute::of(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        // The nearest marked widget decides: if its route has left the stack, the answer is null,
        // not a route further out.
        if (auto *route = qobject_cast<PageRoute *>(w->property(kRouteProperty).value<QObject *>()))
            return route->active_ ? route : nullptr;
    }
    return nullptr;
}

PageStack::PageStack(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("page-stack")); }

PageStack::~PageStack()
{
    // Every waiting push ends, and observers (which may be gone by now) hear nothing.
    observers_.clear();
    // Top down, each route ends with an invalid result. The routes are deleted at once, as no
    // observer is left to use them.
    while (!routes_.empty()) {
        PageRoute *route = routes_.back();
        take(route, QVariant(), false);
        delete route;
    }
}

QCoro::Task<QVariant> PageStack::push(QWidget *page, RouteOptions options)
{
    PageRoute *route = open(page, std::move(options));
    auto result = std::make_shared<QVariant>();
    // Connected before the wait begins, so the value is stored by the time the wait ends. The
    // lambda shares ownership of the result and does not depend on the coroutine's frame.
    QObject::connect(route, &PageRoute::popped, route, [result](const QVariant &value) { *result = value; });
    try {
        co_await signalOnce(route, &PageRoute::popped, QCoreApplication::instance());
    } catch (const AbandonedError &) {
        co_return QVariant();
    }
    co_return *result;
}

PageRoute *PageStack::open(QWidget *page, RouteOptions options)
{
    // Read before the new route goes in; afterwards top() would be the new route itself.
    PageRoute *previous = top();
    auto *route = new PageRoute(this, page, std::move(options));
    if (route->isPopup()) {
        if (!page->parentWidget()) {
            page->setParent(this);
            layOut(route);
        }
    } else {
        page->setParent(this);
        // Needs the setParent() above, since layOut() skips pages that are not children of the
        // stack. setParent() also hides the page, and showTopPages() shows it again.
        layOut(route);
    }
    routes_.push_back(route);
    showTopPages();
    page->raise();
    if (page->focusPolicy() != Qt::NoFocus || page->focusProxy())
        page->setFocus(Qt::OtherFocusReason);
    if (previous)
        Q_EMIT previous->covered();
    Q_EMIT route->shown();
    // Walks a copy, so an observer may add or remove observers while it is called. The next loop
    // copies again and sees the change.
    for (NavigatorObserver *observer : std::vector(observers_))
        observer->didPush(route, previous);
    for (NavigatorObserver *observer : std::vector(observers_))
        observer->didChangeTop(route, previous);
    return route;
}

PageRoute *PageStack::setRoot(QWidget *page, RouteOptions options)
{
    // The new root goes in first, so the stack is never empty while the old routes leave.
    std::vector<PageRoute *> old = routes_;
    PageRoute *previousTop = top();
    auto *route = new PageRoute(this, page, std::move(options));
    page->setParent(this);
    layOut(route);
    // Goes in at the bottom: [A, B] becomes [new, A, B], and taking the old routes from the top
    // down leaves [new].
    routes_.insert(routes_.begin(), route);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        take(*it, QVariant(), false);
    // The takes above skipped this, so visibility is worked out once, when only the new root is
    // left.
    showTopPages();
    page->raise();
    for (PageRoute *gone : old) {
        for (NavigatorObserver *observer : std::vector(observers_))
            observer->didRemove(gone, route);
        gone->deleteLater();
    }
    Q_EMIT route->shown();
    for (NavigatorObserver *observer : std::vector(observers_))
        observer->didPush(route, nullptr);
    // The old top can still be passed here: deleteLater() frees it only when control is back in
    // the event loop.
    for (NavigatorObserver *observer : std::vector(observers_))
        observer->didChangeTop(route, old.empty() ? nullptr : previousTop);
    return route;
}

bool PageStack::pop(QVariant result)
{
    if (!canPop())
        return false;
    remove(routes_.back(), std::move(result));
    return true;
}

void PageStack::remove(PageRoute *route, QVariant result)
{
    const auto at = std::find(routes_.begin(), routes_.end(), route);
    // A route that is not on the stack, or is the last one left, is ignored, so a popup may ask to
    // close twice.
    if (at == routes_.end() || (routes_.size() == 1))
        return;
    // Must be read before take() changes the vector; it decides between a pop and a removal from
    // below the top.
    const bool wasTop = route == routes_.back();
    take(route, result, true);
    PageRoute *now = top();
    if (wasTop) {
        Q_EMIT now->uncovered();
        for (NavigatorObserver *observer : std::vector(observers_))
            observer->didPop(route, now);
        for (NavigatorObserver *observer : std::vector(observers_))
            observer->didChangeTop(now, route);
    } else {
        for (NavigatorObserver *observer : std::vector(observers_))
            observer->didRemove(route, now);
    }
    route->deleteLater();
}

PageStack::BackResult PageStack::maybePop()
{
    PageRoute *route = top();
    if (!route || !canPop())
        return BackResult::NothingToPop;
    if (!route->mayPop())
        return BackResult::Refused;
    // Removes the route whose guards agreed, even if a guard has put another one on top meanwhile.
    remove(route, QVariant());
    return BackResult::Popped;
}

// Takes the route off and disposes of its page; deleting the route is left to the caller. `notify`
// only controls the visibility update, while popped is emitted either way.
void PageStack::take(PageRoute *route, const QVariant &result, bool notify)
{
    std::erase(routes_, route);
    route->active_ = false;
    if (QWidget *page = route->page_) {
        page->setProperty(kRouteProperty, QVariant());
        page->hide();
        page->deleteLater();
    }
    if (notify)
        showTopPages();
    // Last, so a handler sees the stack without this route and its page already hidden.
    Q_EMIT route->popped(result);
}

void PageStack::showTopPages()
{
    // Everything from the topmost full page up is visible; the pages below it are hidden.
    auto firstShown = routes_.begin();
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        if (!(*it)->isPopup()) {
            // base() points one past the element that `it` refers to, hence the step back. With
            // [page A, page B, popup C] the search stops at B: A is hidden, B and C are shown.
            // With popups alone, all stay visible.
            firstShown = std::prev(it.base());
            break;
        }
    }
    for (auto it = routes_.begin(); it != routes_.end(); ++it) {
        if (QWidget *page = (*it)->page_)
            page->setVisible(it >= firstShown);
    }
}

void PageStack::layOut(PageRoute *route)
{
    if (QWidget *page = route->page_; page && page->parentWidget() == this)
        page->setGeometry(rect());
}

void PageStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Hidden pages are resized too, so they already fit when they are uncovered.
    for (PageRoute *route : routes_)
        layOut(route);
}

void PageStack::setBackOnEscape(bool on)
{
    backOnEscape_ = on;
    watchWindow();
}

void PageStack::watchWindow()
{
    // Switching the option off gives null here, which takes the filter off the old window below.
    QWidget *now = backOnEscape_ ? window() : nullptr;
    if (now == escapeWindow_)
        return;
    if (escapeWindow_)
        escapeWindow_->removeEventFilter(this);
    escapeWindow_ = now;
    if (now)
        now->installEventFilter(this);
}

// ParentChange reaches only the widget that was itself moved; Show covers an ancestor that moved
// to another window.
bool PageStack::event(QEvent *event)
{
    // The stack may be placed in its window after it was made, or its window in another.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return QWidget::event(event);
}

bool PageStack::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees a key press that every widget below it let pass: pages, sheets and text
    // fields that use Esc keep it. Nothing to pop leaves it to the window.
    if (backOnEscape_ && watched == escapeWindow_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && isVisible() && canPop()) {
            // The answer is not used: when a guard refuses, the key is consumed all the same and
            // does not reach the window.
            maybePop();
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageStack::addObserver(NavigatorObserver *observer)
{
    // A second add of the same observer is ignored, so it hears each change once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void PageStack::removeObserver(NavigatorObserver *observer) { std::erase(observers_, observer); }

PageStack *PageStack::of(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(const_cast<QWidget *>(w)))
            return stack;
        // Reaches the stack of a popup whose widget was given another parent, where climbing the
        // parents may not meet the stack.
        if (PageRoute *route = PageRoute::of(w))
            return route->stack();
    }
    // Overlays laid over the whole window sit beside the stack, not inside it.
    return inside ? inside->window()->findChild<PageStack *>() : nullptr;
}

} // namespace orvane

#include "moc_page_stack.cpp"
