#pragma once

#include "core/records/conversation_summary.h"

#include <QList>
#include <memory>

namespace orvane {

// A conversation row shared between lists and never changed: merging, sorting and reloading
// move pointers, and a row that stays the same stays the same object.
using ConversationRow = std::shared_ptr<const ConversationSummary>;
using ConversationRows = QList<ConversationRow>;

ConversationRow shareConversationRow(ConversationSummary row);
ConversationRows shareConversationRows(QList<ConversationSummary> rows);
QList<ConversationSummary> conversationValues(const ConversationRows &rows);

// The order of sortConversations; rows equal on every key keep their order. A list already in
// order comes back as the very list passed in.
ConversationRows sortConversationRows(const ConversationRows &rows);

} // namespace orvane
