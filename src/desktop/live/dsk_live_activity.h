#pragma once

#include "core/time_source.h"
#include "desktop/live/dsk_live_rows.h"

#include <QString>
#include <optional>

namespace orvane {

// The open chat page's report after it marked its conversation read.
struct ConversationActivity
{
    qint64 conversationId = 0; // the product server's id; 0 or below when it has none
    std::optional<QString> nimConversationId;
    std::optional<QString> peerKey; // "p2p:<account>" or "team:<team id>", as unread holds key rows
    std::optional<QString> lastBody;
    std::optional<Instant> lastAt;

    bool operator==(const ConversationActivity &) const = default;
};

// Whether the report is about this row: by peer key or IM conversation id, and by id only
// when the id is positive (friend placeholders all have id 0).
bool dskActivityMatches(const ConversationActivity &activity, const ConversationSummary &row);

// The rows the report is about take its last body and time (each kept when the report has
// none) and no unread count; the list is then sorted again.
DskRows dskApplyActivity(const DskRows &rows, const ConversationActivity &activity);

} // namespace orvane
