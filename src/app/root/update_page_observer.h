#pragma once

#include "ui/nav/page_stack.h"

#include <functional>

namespace orvane {

// Tells the update service that the visible page changed, so that it may check for an update
// on the way. A dialog, menu or sheet opening or closing over a page is no page change, and
// neither is the very first page of the window.
class UpdatePageObserver final : public NavigatorObserver
{
public:
    explicit UpdatePageObserver(std::function<void()> notePageChanged);

    void didPush(PageRoute *route, PageRoute *previous) override;
    void didPop(PageRoute *route, PageRoute *previous) override;

private:
    std::function<void()> notePageChanged_;
};

} // namespace orvane
