#pragma once

#include "imsdk/nim_sdk.h"

#include <QString>
#include <memory>

namespace orvane {

class Clock;
class TimerSource;

// The program's IM SDK: a client of the IM service the brand names ("nimLinkUrl", or address
// discovery through "nimLbsUrl"), over a WebSocket. A sign-in that cannot reach the service
// answers 503 "IM 服务暂不可用…"; so does every sign-in when the brand names no usable address.
// No token is ever taken without the service checking it.
std::unique_ptr<NimSdk> createNimSdk();
std::unique_ptr<NimSdk> createNimSdkFor(const QString &nimLinkUrl, const QString &nimLbsUrl, const Clock &clock,
                                        TimerSource &timers);

} // namespace orvane
