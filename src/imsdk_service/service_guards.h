#pragma once

#include "imsdk/nim_message.h"

#include <QString>
#include <optional>

namespace orvane {

class ImServiceSide;

// Contents that make every member's client wipe a team's history. Clients act on them
// without asking who sent them, so the service lets only those who speak for the team send
// them: the owner (or a system account) for a clear, the owner or a manager for a memory wipe.

// A team-clear notice: at least two of an extension {"team_clear": 1}, the text
// "群主清空了本群聊天记录" (trimmed) and the tip type.
bool isTeamClearNotice(const NimMessage &message);
// A memory-wipe content is read by core/base/memory_wipe_content.h, the clients' own rule, so
// the service refuses exactly what a client would carry out.

// The owner of the team, or a system account.
bool speaksForTeam(ImServiceSide &side, const QString &account, const QString &teamId);
// The owner or a manager of the team in effect, or a system account.
bool mayWipeTeamMemory(ImServiceSide &side, const QString &account, const QString &teamId);

} // namespace orvane
