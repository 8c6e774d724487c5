/*
 * Builds and edits the message list with plain functions from lists to lists that keep no state
 * between calls. dskMergeRows() is the full path: friends without a conversation get placeholder
 * rows, rows with one peer key are collapsed, and the result is sorted. The remaining functions
 * adjust a given list and do not sort it. A shared row is never written to; a change is made on a
 * copy that takes the old row's place.
 */
#include "desktop/live/dsk_live_rows.h"

#include "desktop/live/dsk_peer_key.h"
#include "im/teams/team_exit_rows.h"

#include <QHash>
#include <QSet>

namespace orvane {
namespace {

// Whether `b` takes the place of `a`, which came first with the same peer key.
bool dskLaterRowWins(const ConversationSummary &a, const ConversationSummary &b)
{
    const bool aKnown = a.id > 0;
    const bool bKnown = b.id > 0;
    // A row with a positive id wins whatever the times say: with id 12 at 10:00 against id 0 at
    // 11:00, the first stays.
    if (aKnown != bKnown)
        return bKnown;
    if (!b.lastAt)
        return false;
    if (!a.lastAt)
        return true;
    // Strict, so equal times keep the row that came first.
    return *b.lastAt > *a.lastAt;
}

} // namespace

DskRows dskFriendPlaceholders(const DskRows &conversations, const QList<FriendInfo> &friends)
{
    QSet<QString> seen;
    seen.reserve(conversations.size() + friends.size());
    for (const DskRow &row : conversations) {
        if (row->peer.isTeam())
            continue;
        const QString accid = row->peer.accid.trimmed();
        if (!accid.isEmpty())
            seen.insert(accid);
    }
    DskRows placeholders;
    for (const FriendInfo &person : friends) {
        const QString accid = person.accid.trimmed();
        if (accid.isEmpty() || seen.contains(accid))
            continue;
        // Marks the friend as well, so a second roster entry such as " u1" after "u1" adds no row.
        seen.insert(accid);
        ConversationSummary row;
        row.peer.accid = accid;
        row.peer.nickname = person.displayName();
        row.peer.avatarUrl = person.avatarUrl;
        placeholders.append(shareConversationRow(std::move(row)));
    }
    return placeholders;
}

DskRows dskCollapsePeerRows(const DskRows &rows)
{
    DskRows kept;
    kept.reserve(rows.size());
    QHash<QString, qsizetype> at;
    at.reserve(rows.size());
    for (const DskRow &row : rows) {
        const QString key = winPeerKey(*row);
        const auto it = at.constFind(key);
        if (it == at.cend()) {
            at.insert(key, kept.size());
            kept.append(row);
        } else if (dskLaterRowWins(*kept.at(*it), *row)) {
            // The winner takes the slot of the earlier row, so the stored index stays right and
            // the order of the keys does not move.
            kept[*it] = row;
        }
    }
    return kept;
}

DskRows dskMergeRows(const DskRows &conversations, const QList<FriendInfo> &friends)
{
    DskRows all = conversations;
    // Placeholders come last and have neither id nor time, so in the collapse they cannot displace
    // a conversation.
    all.append(dskFriendPlaceholders(conversations, friends));
    return sortConversationRows(dskCollapsePeerRows(all));
}

DskRows dskReplacePeerRow(const DskRows &rows, DskRow row, const QString &key)
{
    const QString ownKey = winPeerKey(*row);
    DskRows replaced;
    replaced.reserve(rows.size() + 1);
    bool placed = false;
    for (const DskRow &old : rows) {
        const QString oldKey = winPeerKey(*old);
        // Two keys can match different rows: in a list A, B, C, a new row of key B with A as the
        // other key takes A's place, B is dropped and C stays.
        if (oldKey != ownKey && oldKey != key) {
            replaced.append(old);
        } else if (!placed) {
            replaced.append(row);
            placed = true;
        }
    }
    if (!placed)
        replaced.append(std::move(row));
    return replaced;
}

DskRows dskWithTeamMemberCount(const DskRows &rows, const QString &teamId, int memberCount,
                               const QString &selfAccid)
{
    if (memberCount < 1 || teamId.trimmed().isEmpty())
        return rows;
    DskRows counted = rows;
    bool touched = false;
    for (DskRow &row : counted) {
        if (!row->peer.isTeam() || row->peer.memberCount == memberCount
            || !conversationMatchesTeam(*row, teamId, selfAccid))
            continue;
        // The row object is shared with earlier lists, so the count is set on a copy.
        ConversationSummary changed = *row;
        changed.peer.memberCount = memberCount;
        row = shareConversationRow(std::move(changed));
        touched = true;
    }
    return touched ? counted : rows;
}

QList<ConversationSummary> dskWithStoredPins(QList<ConversationSummary> rows, const QSet<qint64> &pinned)
{
    if (pinned.isEmpty())
        return rows;
    for (ConversationSummary &row : rows) {
        // Pins are only added: a row already on top stays there without being in the set.
        if (row.id > 0 && pinned.contains(row.id))
            row.stickTop = true;
    }
    return rows;
}

} // namespace orvane
