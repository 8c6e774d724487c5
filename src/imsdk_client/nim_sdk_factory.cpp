/*
 * Builds the IM client on top of a link that gets both service addresses; the short form takes
 * them from the current brand and uses the system clock and timers.
 */
#include "imsdk_client/nim_sdk_factory.h"

#include "core/base/brand.h"
#include "core/base/time_source.h"
#include "imsdk_client/client_nim_sdk.h"
#include "imsdk_client/discovered_service_link.h"

namespace orvane {

std::unique_ptr<NimSdk> createNimSdkFor(const QString &nimLinkUrl, const QString &nimLbsUrl, const Clock &clock,
                                        TimerSource &timers)
{
    // The client takes over the link; both use the same timers.
    return std::make_unique<ClientNimSdk>(std::make_unique<DiscoveredServiceLink>(nimLinkUrl, nimLbsUrl, timers),
                                          clock, timers);
}

std::unique_ptr<NimSdk> createNimSdk()
{
    const Brand &brand = Brand::current();
    return createNimSdkFor(brand.nimLinkUrl, brand.nimLbsUrl, systemClock(), systemTimers());
}

} // namespace orvane
