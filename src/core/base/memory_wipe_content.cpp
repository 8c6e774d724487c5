/*
 * Recognizes a memory wipe order in a notification's JSON text and reads the team and the mark
 * from it. The mark reader first asks the team reader, so a content without a usable team id has
 * no mark either.
 */
#include "core/base/memory_wipe_content.h"

#include "core/base/json_in.h"

namespace orvane {

std::optional<QString> memoryWipeTeamId(const QString &content)
{
    const QString trimmed = content.trimmed();
    // Most notifications are something else: skip them before parsing.
    if (trimmed.isEmpty() || !trimmed.contains(QLatin1String("memory_wipe")))
        return std::nullopt;
    const std::optional<Json> root = parseJsonIn(trimmed);
    if (!root || !root->is_object())
        return std::nullopt;
    const auto kind = root->find("kind");
    // The type is checked before the text is compared, so a "kind" that is a number or an object
    // gives none.
    if (kind == root->end() || !kind->is_string() || jsonText(*kind) != QLatin1String("memory_wipe"))
        return std::nullopt;
    const auto team = root->find("team_id");
    if (team == root->end() || !team->is_string())
        return std::nullopt;
    const QString teamId = jsonText(*team).trimmed();
    if (teamId.isEmpty())
        return std::nullopt;
    return teamId;
}

std::optional<qint64> memoryWipeMark(const QString &content)
{
    if (!memoryWipeTeamId(content))
        return std::nullopt;
    // Dereferenced below without a check: memoryWipeTeamId has just parsed this same trimmed text
    // to an object.
    const std::optional<Json> root = parseJsonIn(content.trimmed());
    const auto mark = root->find("mark");
    // Only JSON integers count: 1.5 or "12" gives none, while 0 is a valid mark.
    if (mark == root->end() || !mark->is_number_integer() || mark->get<qint64>() < 0)
        return std::nullopt;
    return mark->get<qint64>();
}

} // namespace orvane
