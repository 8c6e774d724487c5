#include "im/session/nim_pending.h"

#include <utility>

namespace orvane {

void NimPending::finish(std::exception_ptr error)
{
    if (done_)
        return;
    done_ = true;
    error_ = std::move(error);
    // A resumed waiter may wait on other things or finish other pendings: resume from a copy.
    const std::vector<std::coroutine_handle<>> waiting = std::exchange(waiters_, {});
    for (std::coroutine_handle<> handle : waiting)
        handle.resume();
}

} // namespace orvane
