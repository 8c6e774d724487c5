#pragma once

#include "core/api/conversation_api.h"
#include "core/records/chat_message.h"
#include "core/records/conversation_summary.h"
#include "search/search_records.h"

#include <QList>

namespace orvane {

// A local hit: the message as found in the scanned conversation row.
MessageSearchHit localHitOf(const ChatMessage &message, const ConversationSummary &conversation);

// Newest first; at an equal time by message id (absent as the empty text).
void sortLocalHits(QList<MessageSearchHit> &hits);

// The product server's hits as message hits.
QList<MessageSearchHit> cloudHitsFrom(const CloudMessageSearch &search);

// Local and cloud hits in one list, newest first, a local hit before a cloud hit of the same
// time; a message found twice (same non-empty id) is listed once, as the first of them.
QList<MessageSearchHit> mergeMessageHits(const QList<MessageSearchHit> &cloudHits,
                                         const QList<MessageSearchHit> &localHits);

} // namespace orvane
