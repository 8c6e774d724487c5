/*
 * Calls the stored callback when a page that is not a popup is pushed over another route or
 * popped; with an empty callback neither does anything.
 */
#include "app/root/update_page_observer.h"

namespace orvane {

UpdatePageObserver::UpdatePageObserver(std::function<void()> notePageChanged)
    : notePageChanged_(std::move(notePageChanged))
{
}

void UpdatePageObserver::didPush(PageRoute *route, PageRoute *previous)
{
    if (previous && !route->isPopup() && notePageChanged_)
        notePageChanged_();
}

void UpdatePageObserver::didPop(PageRoute *route, PageRoute *)
{
    if (!route->isPopup() && notePageChanged_)
        notePageChanged_();
}

} // namespace orvane
