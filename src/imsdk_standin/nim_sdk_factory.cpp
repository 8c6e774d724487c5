#include "core/brand.h"
#include "core/time_source.h"
#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/nim_sdk_factory.h"
#include "imsdk_standin/standin_nim_sdk.h"

namespace orvane {

std::unique_ptr<NimSdk> createNimSdk()
{
    // No IM service is reachable from this build: the program's client talks to a service
    // side that refuses every sign-in, so no IM token is ever taken unchecked.
    auto service = std::make_shared<ImServiceSide>(Brand::current().nimAppKey, systemClock());
    service->setAvailable(false);
    return std::make_unique<StandInNimSdk>(std::move(service), systemTimers());
}

} // namespace orvane
