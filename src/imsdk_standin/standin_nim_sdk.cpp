/*
 * Builds a client SDK whose link to the service runs inside the same process.
 */
#include "imsdk_standin/standin_nim_sdk.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk_standin/in_process_link.h"

namespace orvane {

// The service pointer is copied into the link, not moved, because service->clock() reads it in the
// same argument list, where evaluation order is not fixed.
StandInNimSdk::StandInNimSdk(std::shared_ptr<ImServiceSide> service, TimerSource &timers, ClientDevice device)
    : ClientNimSdk(std::make_unique<InProcessLink>(service, timers), service->clock(), timers, std::move(device))
{
}

// The cast holds because the constructor installs an InProcessLink.
InProcessLink &StandInNimSdk::link() { return static_cast<InProcessLink &>(serviceLink()); }

} // namespace orvane
