/*
 * Holds one handler for each of three kinds of notification tap, in slots that live as long as the
 * process. Installing replaces the previous handler. Delivering calls the handler directly, before
 * returning, and reports whether there was one; a tap without a handler is not kept for later. The
 * slots have no lock, so installing and delivering belong on one thread.
 */
#include "update/update_taps.h"

namespace orvane {
namespace {

std::function<void()> &updateTapSlot()
{
    static std::function<void()> handler;
    return handler;
}

std::function<void(const QVariant &)> &messageTapSlot()
{
    static std::function<void(const QVariant &)> handler;
    return handler;
}

std::function<void(const QVariant &)> &friendTapSlot()
{
    static std::function<void(const QVariant &)> handler;
    return handler;
}

bool deliverTo(const std::function<void(const QVariant &)> &slot, const QVariant &args)
{
    // Called through a copy, because the handler may install another one while it runs, which
    // would destroy the function being executed.
    const std::function<void(const QVariant &)> handler = slot;
    if (!handler)
        return false;
    handler(args);
    return true;
}

} // namespace

// Installing an empty function removes the handler, and deliveries return false again.
void installUpdateNotificationTapHandler(std::function<void()> handler) { updateTapSlot() = std::move(handler); }

bool deliverUpdateNotificationTap()
{
    const std::function<void()> handler = updateTapSlot();
    if (!handler)
        return false;
    handler();
    return true;
}

void installMessageNotificationTapHandler(std::function<void(const QVariant &)> handler)
{
    messageTapSlot() = std::move(handler);
}

bool deliverMessageNotificationTap(const QVariant &args) { return deliverTo(messageTapSlot(), args); }

void installFriendNoticeTapHandler(std::function<void(const QVariant &)> handler)
{
    friendTapSlot() = std::move(handler);
}

bool deliverFriendNoticeTap(const QVariant &payload) { return deliverTo(friendTapSlot(), payload); }

} // namespace orvane
