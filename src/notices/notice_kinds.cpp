/*
 * Tests a custom notification's content for two special kinds, a memory wipe and a new sensitive
 * lexicon.
 */
#include "notices/notice_kinds.h"

#include "core/base/json_in.h"
#include "core/base/memory_wipe_content.h"

#include <optional>

namespace orvane {

bool isMemoryWipeNotice(const QString &content) { return memoryWipeTeamId(content).has_value(); }

std::optional<QString> sensitiveLexiconVersionOf(const QString &content)
{
    // A cheap test that spares other contents the parse. It can't decide alone, since plain text
    // may hold the same word.
    if (!content.contains(QLatin1String("sensitive_lexicon")))
        return std::nullopt;
    const std::optional<Json> root = parseJsonIn(content);
    if (!root || !root->is_object())
        return std::nullopt;
    const auto kind = root->find("t");
    if (kind == root->end() || !kind->is_string() || jsonText(*kind) != QLatin1String("sensitive_lexicon"))
        return std::nullopt;
    const auto version = root->find("version");
    // Empty still means that the kind matched; nullopt stands for any other content.
    if (version == root->end() || !version->is_string())
        return QString();
    return jsonText(*version).trimmed().toLower();
}

} // namespace orvane
