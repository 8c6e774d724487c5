#pragma once

#include "core/transport/kick_hub.h"
#include "imsdk/nim_login.h"

#include <optional>

namespace orvane {

class NimSdk;

// The number of a kicked-offline reason: client exclusive 1, server 2, client 3.
std::optional<int> nimKickReasonNumber(const std::optional<NimKickedOfflineReason> &reason);

// The kick notice of a kicked-offline event: a ban when the description carries a ban
// payload, otherwise the other-device text for reasons 1 and 3 and the plain kick text.
KickNotice kickNoticeOf(const NimKickedOfflineDetail &detail);

// Forwards the SDK's kicked-offline events to the kick hub for the life of the SDK. Later
// calls for the same SDK do nothing, so every event reaches the hub once.
void startNimKickListener(NimSdk &sdk);

} // namespace orvane
