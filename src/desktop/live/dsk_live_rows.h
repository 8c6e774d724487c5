#pragma once

#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "im/read/conversation_rows.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

namespace orvane {

// A conversation row as the live home holds it: shared and never changed, so a list built
// earlier stays consistent and a reload that keeps a row keeps its very object.
using DskRow = ConversationRow;
using DskRows = ConversationRows;

// A row for every friend without a one-to-one row among `conversations` (account ids
// compared trimmed; blank ids skipped; each friend once), in roster order: id 0, no time.
DskRows dskFriendPlaceholders(const DskRows &conversations, const QList<FriendInfo> &friends);

// One row per peer key, in the order the keys first appear. Of two rows with one key, a
// row the product server knows (positive id) beats one it does not; otherwise the strictly
// newer time wins and a row without time never does.
DskRows dskCollapsePeerRows(const DskRows &rows);

// The message list of a load: conversations, then friend placeholders, collapsed and sorted.
DskRows dskMergeRows(const DskRows &conversations, const QList<FriendInfo> &friends);

// The rows with every conversation of the team counting `memberCount` members (a count below
// 1 is no count and changes nothing); the very list when no row changes.
DskRows dskWithTeamMemberCount(const DskRows &rows, const QString &teamId, int memberCount,
                               const QString &selfAccid);

// The first row with the new row's peer key or `key` becomes the new row and later such rows
// go; with none the new row is appended. Not re-sorted.
// The rows with every row whose product-server id is among `pinned` stuck on top.
QList<ConversationSummary> dskWithStoredPins(QList<ConversationSummary> rows, const QSet<qint64> &pinned);
DskRows dskReplacePeerRow(const DskRows &rows, DskRow row, const QString &key);

} // namespace orvane
