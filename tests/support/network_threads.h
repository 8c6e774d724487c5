#pragma once

#include <chrono>

namespace orvane {
class CoreClient;
}

namespace orvane::test {

// Whether a network access manager's HTTP thread runs in this process: one does for as long
// as its manager lives, so one still running after a test names a call left in flight.
bool networkThreadRunning();

// Spins the event loop until no such thread runs (calls in flight end, their managers go), or
// the bound passes; answers whether none is left.
bool waitNetworkThreadsGone(std::chrono::milliseconds bound = std::chrono::seconds(5));

// Ends the product-server calls still on their way (they fail as a reset transport's do) and
// lets their frames finish, so none outlives the test that started it.
void endCallsInFlight(CoreClient &core);

} // namespace orvane::test
