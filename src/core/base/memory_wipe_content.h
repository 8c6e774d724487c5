#pragma once

#include <QString>
#include <optional>

namespace orvane {

// {"kind": "memory_wipe", "team_id": <text, non-blank once trimmed>}: a team owner's or
// manager's order that every member's device forget the team's history. Answers the trimmed
// team id; none for any other content, also one that does not parse. The one reading of
// such a content: the watch that carries a wipe out, the notice center that leaves it to the
// watch and the IM service that checks who may send one all ask here.
std::optional<QString> memoryWipeTeamId(const QString &content);

} // namespace orvane
