#pragma once

#include <QString>
#include <optional>

namespace orvane {

// {"kind": "memory_wipe", "team_id": <text, non-blank once trimmed>, "mark": …, "by": …}: the
// IM service's word, at a team owner's or manager's order ("by"), that every member's device
// forget the team's history up to the mark. Answers the trimmed
// team id; none for any other content, also one that does not parse. The one reading of
// such a content: the watch that carries a wipe out, the notice center that leaves it to the
// watch and the IM service that checks who may send one all ask here.
std::optional<QString> memoryWipeTeamId(const QString &content);

// The wipe's mark: a time on the IM service's message clock; every message of the team at or
// below it is gone, every later one is kept. None for a content that is no wipe, or one
// without a mark (a whole number, not below 0).
std::optional<qint64> memoryWipeMark(const QString &content);

} // namespace orvane
