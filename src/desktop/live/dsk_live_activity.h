#pragma once

#include "core/base/time_source.h"
#include "desktop/live/dsk_live_rows.h"
#include "im/read/conversation_activity.h"

#include <QString>
#include <optional>

namespace orvane {

// Whether the report is about this row: by peer key or IM conversation id, and by id only
// when the id is positive (friend placeholders all have id 0).
bool dskActivityMatches(const ConversationActivity &activity, const ConversationSummary &row);

// The rows the report is about take its last body and time (each kept when the report has
// none, both kept when its newest message is older than the row's) and no unread count; the
// list is then sorted again.
DskRows dskApplyActivity(const DskRows &rows, const ConversationActivity &activity);

} // namespace orvane
