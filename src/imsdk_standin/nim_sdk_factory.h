#pragma once

#include "imsdk/nim_sdk.h"

#include <memory>

namespace orvane {

// The program's IM SDK. No IM service can be reached from this build: the instance
// initialises, but every sign-in answers 503 with "IM 服务暂不可用…", so no token is
// ever taken without the service checking it.
std::unique_ptr<NimSdk> createNimSdk();

} // namespace orvane
