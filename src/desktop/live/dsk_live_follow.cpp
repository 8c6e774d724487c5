/*
 * Pure functions that patch the conversation list between reloads with what the IM SDK pushes. A
 * pushed conversation is first turned into the summary type the rows use, then matched to the rows
 * by IM id or peer, and a matching row is swapped for a changed copy. No state is kept here: the
 * caller passes the rows in and stores what comes back.
 */
#include "desktop/live/dsk_live_follow.h"

#include "desktop/live/dsk_peer_key.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port_support.h"
#include "im/read/unread_hold.h"
#include "imsdk/nim_conversation.h"

namespace orvane {
namespace {

bool dskFollowSameConversation(const ConversationSummary &row, const ConversationSummary &pushed)
{
    const QString nimId = pushed.nimConversationId.value_or(QString()).trimmed();
    // Differing or missing IM ids do not settle the match, so the peer key is tried next. A push
    // without a peer key stops there, since two absent keys would otherwise compare equal.
    if (!nimId.isEmpty() && row.nimConversationId.value_or(QString()).trimmed() == nimId)
        return true;
    const std::optional<QString> peerKey = unreadHoldPeerKey(pushed);
    return peerKey && unreadHoldPeerKey(row) == peerKey;
}

} // namespace

std::optional<ConversationSummary> dskRowFromNim(const NimConversation &conversation, const QString &selfAccid)
{
    return conversationFromNim(nimConversationFieldsOf(conversation, selfAccid));
}

DskRows dskFollowConversation(const DskRows &rows, const ConversationSummary &pushed,
                              const std::optional<QString> &openedKey)
{
    // Without a last message there is nothing to show before the reload.
    if (!pushed.lastAt)
        return rows;
    const bool recalled = pushed.lastBody == kDskRecalledPreview;
    DskRows updated = rows;
    bool touched = false;
    for (DskRow &row : updated) {
        if (!dskFollowSameConversation(*row, pushed))
            continue;
        // Equal times pass, because a recall may carry the time the row already shows: with the
        // row at 100, a push at 100 is taken and one at 99 is skipped. A row without a time takes
        // the push.
        if (row->lastAt && *pushed.lastAt < *row->lastAt)
            continue;
        const bool opened = openedKey && winPeerKey(*row) == *openedKey;
        if (!opened && !recalled)
            continue;
        ConversationSummary::Changes changes;
        changes.lastBody = pushed.lastBody;
        changes.lastAt = pushed.lastAt;
        ConversationSummary changed = row->copyWith(changes);
        // An equal copy leaves the old row in place, and when no row changed the input list goes
        // back without a sort.
        if (changed != *row) {
            row = shareConversationRow(std::move(changed));
            touched = true;
        }
    }
    return touched ? sortConversationRows(std::move(updated)) : rows;
}

bool dskActivityIsCurrent(const ConversationActivity &activity, const ConversationSummary &row)
{
    // A row without a time accepts the report; a row with one refuses a report that has none.
    if (!row.lastAt)
        return true;
    return activity.lastAt && *activity.lastAt >= *row.lastAt;
}

} // namespace orvane
