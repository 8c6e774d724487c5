#pragma once

#include "imsdk/nim_result.h"

#include <QString>
#include <functional>

namespace orvane {

class DevDatabase;
class ImServiceSide;

// The IM service's team send guard over the product's team side tables: a member muted in
// the team, a team-wide mute that covers the sender's role, or a time outside every speaking
// window (minutes of the day in UTC+8, as the client counts them) refuses the send with 403
// and the text the client shows. Both must outlive the guard.
std::function<NimStatus(const QString &, const QString &)> devTeamSendGuard(DevDatabase &db, ImServiceSide &im);

} // namespace orvane
