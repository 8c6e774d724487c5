/*
 * Holds a one-shot window on an injected clock: arm() fixes its start once, open() measures
 * against it.
 */
#include "im/read/nim_startup_grace.h"

namespace orvane {

void NimStartupGrace::arm()
{
    if (!startedAt_)
        startedAt_ = clock_.nowMicros();
}

bool NimStartupGrace::open() const
{
    if (!startedAt_)
        return false;
    return clock_.nowMicros() - *startedAt_ <= kStartupGraceMicros;
}

} // namespace orvane
