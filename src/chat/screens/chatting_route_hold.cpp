/*
 * Turns route and visibility events into hold and release calls on the shared sync. Each event
 * only updates a flag, and update() then decides from all the flags together, so the order of
 * events does not matter. Nothing is held before start() or after dispose().
 */
#include "chat/screens/chatting_route_hold.h"

#include "ui/nav/page_stack.h"

namespace orvane {

ChattingRouteHold::ChattingRouteHold(ChattingAccountSync &sync, WatchSource currentWatch, QObject *parent)
    : QObject(parent), sync_(sync), currentWatch_(std::move(currentWatch))
{
}

// Calls into sync_, which is held by reference and so must outlive this object.
ChattingRouteHold::~ChattingRouteHold() { dispose(); }

void ChattingRouteHold::start()
{
    if (started_ || disposed_)
        return;
    started_ = true;
    update();
}

void ChattingRouteHold::attach(PageRoute *route)
{
    if (disposed_ || !route || route == route_)
        return;
    // Without this, a route the page has left could still change routeCurrent_ when it is covered
    // or popped.
    for (const QMetaObject::Connection &wire : std::as_const(routeWires_))
        disconnect(wire);
    routeWires_.clear();
    route_ = route;
    routeWires_.append(connect(route, &PageRoute::shown, this, [this] { setRouteCurrent(true); }));
    routeWires_.append(connect(route, &PageRoute::uncovered, this, [this] { setRouteCurrent(true); }));
    routeWires_.append(connect(route, &PageRoute::covered, this, [this] { setRouteCurrent(false); }));
    routeWires_.append(connect(route, &PageRoute::popped, this, [this] { setRouteCurrent(false); }));
    // The route may have been shown before the connections existed, so its present state is read
    // directly.
    setRouteCurrent(route->isCurrent());
}

PageRoute *ChattingRouteHold::route() const { return route_; }

void ChattingRouteHold::setInView(bool inView)
{
    inView_ = inView;
    update();
}

void ChattingRouteHold::setForeground(bool foreground)
{
    if (!disposed_)
        sync_.setForeground(foreground);
}

void ChattingRouteHold::dispose()
{
    if (disposed_)
        return;
    // Set before the release, so that any call back into update() from it cannot take the hold
    // again.
    disposed_ = true;
    for (const QMetaObject::Connection &wire : std::as_const(routeWires_))
        disconnect(wire);
    routeWires_.clear();
    route_.clear();
    sync_.release(this);
}

void ChattingRouteHold::setRouteCurrent(bool current)
{
    routeCurrent_ = current;
    update();
}

void ChattingRouteHold::update()
{
    if (!started_ || disposed_)
        return;
    // The source is asked afresh on each update and only while the page is current. An empty
    // answer releases the hold, just as being covered does.
    const std::optional<ChattingWatch> watch = routeCurrent_ && inView_ ? currentWatch_() : std::nullopt;
    if (watch)
        sync_.hold(this, *watch);
    else
        sync_.release(this);
}

} // namespace orvane
