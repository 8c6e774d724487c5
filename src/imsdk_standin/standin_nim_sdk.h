#pragma once

#include "imsdk_client/client_nim_sdk.h"

#include <memory>

namespace orvane {

class ImServiceSide;
class InProcessLink;

// A client of an IM service in the same process, over an in-process link: tests make one
// per simulated device and script its answers through script().
class StandInNimSdk : public ClientNimSdk
{
public:
    StandInNimSdk(std::shared_ptr<ImServiceSide> service, TimerSource &timers, ClientDevice device = {});

    // The link this client talks over (a test breaks it to act as a lost network).
    InProcessLink &link();
};

} // namespace orvane
