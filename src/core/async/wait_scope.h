#pragma once

#include "core/async/one_shot.h"

#include <memory>
#include <vector>

namespace orvane {

// The open waits of one owner. When the owner dies (or calls close()), every wait it
// opened that is still held ends with AbandonedError, so no coroutine frame is left hanging
// on something that will never answer: a test's teardown frees what a call never answered.
class WaitScope
{
public:
    WaitScope() = default;
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;
    ~WaitScope();

    // A one-shot that this scope abandons; abandoned already once the scope is closed.
    OneShot open();
    // Abandons every wait opened so far and every one opened later.
    void close();

private:
    std::vector<std::weak_ptr<OneShot::State>> opened_;
    std::size_t pruneAt_ = 16;
    bool closed_ = false;
};

} // namespace orvane
