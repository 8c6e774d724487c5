#pragma once

#include "desktop/live/dsk_live_rows.h"
#include "im/read/conversation_activity.h"

#include <QString>
#include <optional>

namespace orvane {

struct NimConversation;

inline const QString kDskRecalledPreview = QStringLiteral("已撤回");

// One IM SDK conversation as the list would read it; none when its id does not parse.
std::optional<ConversationSummary> dskRowFromNim(const NimConversation &conversation, const QString &selfAccid);

// How the list follows what the IM SDK reports of one conversation between reloads. The rows
// of its conversation (by IM id or peer) take a recalled last message as the recall line; the
// opened row (`openedKey`) also takes a newer last message, body and time, while its unread
// count stays as it is: the open chat marks what arrives read itself. An older message changes
// nothing, and any other news waits for the next reload. Sorted again.
DskRows dskFollowConversation(const DskRows &rows, const ConversationSummary &pushed,
                              const std::optional<QString> &openedKey);

// The open chat's report changes the body and time of a row only when its newest message is
// not older than the row's last one: after a recall the chat's newest message is the one
// before, and the row keeps its recall line.
bool dskActivityIsCurrent(const ConversationActivity &activity, const ConversationSummary &row);

} // namespace orvane
