#pragma once

namespace orvane {

// Runs what was posted to the event loop after it stopped (resumed waits, queued calls,
// deferred deletions), a few rounds, since finished work may post more. For the end of the
// program, after its windows are gone: a wait settled by their end would otherwise stay
// suspended for good.
void drainPostedWork();

} // namespace orvane
