#include "core/async/wait_scope.h"

#include <algorithm>
#include <utility>

namespace orvane {

WaitScope::~WaitScope() { close(); }

OneShot WaitScope::open()
{
    OneShot shot;
    if (closed_) {
        shot.abandon();
        return shot;
    }
    // Finished waits let go of their shots; forget those now and then, not on every call.
    if (opened_.size() >= pruneAt_) {
        std::erase_if(opened_, [](const std::weak_ptr<OneShot::State> &held) { return held.expired(); });
        pruneAt_ = std::max<std::size_t>(16, opened_.size() * 2);
    }
    opened_.push_back(shot.state_);
    return shot;
}

void WaitScope::close()
{
    closed_ = true;
    // A waiter resumed here may open or drop other waits: work from a copy.
    const std::vector<std::weak_ptr<OneShot::State>> opened = std::exchange(opened_, {});
    for (const std::weak_ptr<OneShot::State> &held : opened) {
        if (std::shared_ptr<OneShot::State> state = held.lock())
            OneShot(std::move(state)).abandon();
    }
}

} // namespace orvane
