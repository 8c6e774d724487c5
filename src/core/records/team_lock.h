#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// Why members of a team cannot speak, if at all. Order matters to callers that compare.
enum class TeamLockState { None, Banned, Frozen, Deleted };

// "TeamLockState.none", "TeamLockState.banned", ...
QString teamLockStateText(TeamLockState state);

// "normal", "banned", "frozen" or "deleted" from a text in any case with blanks around it;
// none for anything else, other JSON types included.
std::optional<QString> parseTeamStatus(const Json &value);
std::optional<QString> parseTeamStatusText(const QString &text);

// A number's integer part, or the integer a trimmed text parses to; 0 for anything else.
qint64 parseTeamBanStatus(const Json &value);

// A team id token: a finite number rounded half away from zero as decimal text, or a
// trimmed non-empty text; none for anything else.
std::optional<QString> normalizeTeamIdToken(const Json &value);

// The lock from a team's marks. A recognised status decides alone ("normal" unlocks
// whatever the other marks say); without one, ban status 1 bans, then frozen or a freeze
// time freezes.
TeamLockState teamLockStateOf(qint64 banStatus, bool frozen, std::optional<Instant> frozenAt,
                              const std::optional<QString> &status);

// The text that tells a member why the team is locked; none when it is not.
std::optional<QString> teamLockNoticeText(TeamLockState lock, std::optional<Instant> frozenUntil);

// "预计 3 月 7 日自动解冻", in the machine's local calendar.
QString formatFrozenUntilHint(Instant until);

} // namespace orvane
