#include "notices/notice_kinds.h"

#include "core/json_in.h"

#include <optional>

namespace orvane {

bool isMemoryWipeNotice(const QString &content)
{
    // Most notifications are something else: skip them before parsing.
    if (!content.contains(QLatin1String("memory_wipe")))
        return false;
    const std::optional<Json> root = parseJsonIn(content);
    if (!root || !root->is_object())
        return false;
    const auto kind = root->find("kind");
    if (kind == root->end() || !kind->is_string() || jsonText(*kind) != QLatin1String("memory_wipe"))
        return false;
    const auto team = root->find("team_id");
    return team != root->end() && team->is_string() && !jsonText(*team).trimmed().isEmpty();
}

} // namespace orvane
