#pragma once

#include "core/records/conversation_summary.h"

#include <QList>
#include <optional>

namespace orvane {

// The tests a conversation list runs after each refresh to find the rows that brought a new
// incoming message: which earlier row a row continues, whether its last message moved on,
// and whether that message looks like the user's own.

// The first earlier row with the same id; failing that, the first with the same non-empty
// IM conversation id (a row can change its product id when the server first learns of it).
std::optional<ConversationSummary> previousConversation(const QList<ConversationSummary> &previousRows,
                                                        const ConversationSummary &row);

// Whether the row's last message differs from the previous row's: a new server message id
// decides first, then a later time, then a different text.
bool messageAdvanced(const ConversationSummary &previous, const ConversationSummary &row);

// Whether the last message seems to be the user's own: no sender name, or, one to one, a
// sender name that is none of the peer's names. A team row is never judged self-sent by name.
bool looksSelfSent(const ConversationSummary &row);

// Whether the row brought a new incoming message since `before` (none: the row is new to the
// list): a new row with unread messages, a higher unread count, or, with unread messages left,
// a last message that moved on and is not the user's own. A lower count (read elsewhere) never does.
bool bringsNewMessage(const ConversationSummary *before, const ConversationSummary &row);

} // namespace orvane
