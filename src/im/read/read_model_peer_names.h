#pragma once

#include "im/read/conversation_rows.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

struct ConversationSummary;

// The key under which the read model remembers a conversation's source: its IM conversation
// id when it has one (even an empty one), else "core:" and the product server's id.
QString readModelConversationKey(const ConversationSummary &row);

// A one-to-one row whose peer has no usable nickname (blank, or only the account id).
bool conversationPeerNameMissing(const ConversationSummary &row);

// "p2p:" and the trimmed, lower-cased peer account id of a one-to-one row; none otherwise.
std::optional<QString> p2pNameKey(const ConversationSummary &row);
// The trimmed peer nickname unless it is blank or only the account id.
std::optional<QString> usableP2pName(const ConversationSummary &row);

// Rows whose peer name is missing take the nickname the product server's rows give the same
// peer (the first usable one wins). When nothing changes, the very list passed in comes back.
QList<ConversationSummary> fillPeerNamesFromCore(const QList<ConversationSummary> &coreRows,
                                                 const QList<ConversationSummary> &rows);

// The same over shared rows: only the renamed rows are new objects.
ConversationRows fillPeerNamesFromCoreRows(const ConversationRows &coreRows, const ConversationRows &rows);

} // namespace orvane
