#pragma once

#include <QString>

namespace orvane {

struct ConversationSummary;

// The one identity of a conversation row on the desktop (selection, collapse, row actions,
// child window ids): "t:" and the trimmed team id for a team, else "p:" and the trimmed
// account id, else winConversationKey.
QString winPeerKey(const ConversationSummary &row);
// "c:" and a positive row id; else "n:" and the trimmed IM conversation id; else "p:" and
// the account id as stored (one-to-one) or "t:" and the team id as stored (team).
QString winConversationKey(const ConversationSummary &row);

} // namespace orvane
