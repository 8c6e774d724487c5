#pragma once

#include <QString>
#include <optional>

namespace orvane {

// Custom notifications share one channel; their content (JSON, or anything else) says what
// they are. These tests never fail: a content that does not parse is simply not of the kind.

// {"kind": "memory_wipe", "team_id": <non-blank text>}: a team's history wipe, which its own
// watch handles; nothing else may take it.
bool isMemoryWipeNotice(const QString &content);

// {"t": "sensitive_lexicon", "version": <text>}: the server published a new word list. Answers
// the version trimmed and lower-cased (empty when it is not a text); none for any other content.
std::optional<QString> sensitiveLexiconVersionOf(const QString &content);

} // namespace orvane
