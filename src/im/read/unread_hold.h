#pragma once

#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// A remembered local clear of a conversation's unread count. It lasts until a message newer
// than the clear arrives; a hold without a time never expires by time.
struct UnreadHold
{
    std::optional<Instant> clearedAt;

    bool operator==(const UnreadHold &) const = default;
};

// Holds by key: "id:<product-server id>", "nim:<IM conversation id>", "peer:p2p:<account>"
// or "peer:team:<team id>". A conversation is usually entered under several keys at once.
using UnreadHoldMap = QMap<QString, UnreadHold>;

// Whether a text is one of the four key forms (and holds no tab or line feed).
bool isValidUnreadHoldKey(const QString &key);

// "team:<team id>" or "p2p:<lower-cased account>"; none when the id is empty or holds a tab
// or line feed. A team row without a team id has none.
std::optional<QString> unreadHoldPeerKey(const ConversationSummary &row);
// "team:<team id>" or "p2p:<account>" with the case kept: how the web unread display keys rows.
std::optional<QString> webUnreadPeerKey(const ConversationSummary &row);

// Records a clear under every key the conversation has. An existing hold with a time only
// gives way to a strictly later time.
void rememberUnreadClear(UnreadHoldMap &holds, qint64 coreConversationId, const std::optional<Instant> &clearedAt,
                         const std::optional<QString> &nimConversationId, const std::optional<QString> &peerKey);

// Whether a row belongs to the conversation: by product-server id when one is given, else
// by IM conversation id.
bool sameConversationRow(const ConversationSummary &row, qint64 coreConversationId,
                         const std::optional<QString> &nimConversationId);
// The rows, with those of the conversation at unread 0.
QList<ConversationSummary> clearUnreadWhere(const QList<ConversationSummary> &rows, qint64 coreConversationId,
                                            const std::optional<QString> &nimConversationId);

// The row as its hold lets it be shown: unread 0 while the hold stands. A message newer
// than the clear ends the hold: the row's keys leave the map and the row keeps its count.
ConversationSummary applyUnreadHold(const ConversationSummary &row, UnreadHoldMap &holds);
// Removes every key of the row.
void dropUnreadHold(const ConversationSummary &row, UnreadHoldMap &holds);

// The keys of a set of holds by kind, so that a list of thousands of rows skips, without
// building a single key, the rows no hold can name. Stays a superset when holds are dropped.
class UnreadHoldIndex
{
public:
    explicit UnreadHoldIndex(const UnreadHoldMap &holds);
    // False only when no hold of the set names the row; applyUnreadHold then keeps it as it is.
    bool mayHold(const ConversationSummary &row) const;

private:
    QSet<qint64> ids_;
    QSet<QString> nims_;
    QSet<QString> people_; // lower-cased account ids
    QSet<QString> teams_;
};

// One "key<TAB>milliseconds" line per hold, sorted by key, joined by line feeds; the
// milliseconds are empty for a hold without a time.
QString encodeUnreadHolds(const UnreadHoldMap &holds);
// The holds of a stored text; malformed lines are skipped one by one.
UnreadHoldMap decodeUnreadHolds(const std::optional<QString> &text);

} // namespace orvane
