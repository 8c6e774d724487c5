/*
 * Applies one activity report to the list: dskApplyActivity tests each row with
 * dskActivityMatches, builds new rows where the report changes something and returns a sorted
 * copy, leaving the caller's list as it was.
 */
#include "desktop/live/dsk_live_activity.h"

#include "desktop/live/dsk_live_follow.h"
#include "im/read/unread_hold.h"

namespace orvane {

bool dskActivityMatches(const ConversationActivity &activity, const ConversationSummary &row)
{
    if (activity.conversationId > 0 && row.id == activity.conversationId)
        return true;
    const QString nimId = activity.nimConversationId.value_or(QString()).trimmed();
    // A missing id reads as an empty string on both sides, so without the emptiness test it would
    // match rows that have none.
    if (!nimId.isEmpty() && row.nimConversationId.value_or(QString()).trimmed() == nimId)
        return true;
    const QString peerKey = activity.peerKey.value_or(QString()).trimmed();
    return !peerKey.isEmpty() && unreadHoldPeerKey(row) == peerKey;
}

DskRows dskApplyActivity(const DskRows &rows, const ConversationActivity &activity)
{
    DskRows updated = rows;
    for (DskRow &row : updated) {
        if (!dskActivityMatches(activity, *row))
            continue;
        ConversationSummary::Changes changes;
        if (dskActivityIsCurrent(activity, *row)) {
            changes.lastBody = activity.lastBody ? activity.lastBody : row->lastBody;
            changes.lastAt = activity.lastAt ? activity.lastAt : row->lastAt;
        }
        changes.unread = 0;
        ConversationSummary changed = row->copyWith(changes);
        // A row the report leaves equal keeps its shared object.
        if (changed != *row)
            row = shareConversationRow(std::move(changed));
    }
    return sortConversationRows(std::move(updated));
}

} // namespace orvane
