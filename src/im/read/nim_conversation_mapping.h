#pragma once

#include "core/records/conversation_summary.h"
#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvane {

// What the mapping reads of one IM SDK conversation.
struct NimConversationFields
{
    QString conversationId;
    std::optional<QString> name;
    std::optional<QString> avatar;
    bool messagePresent = false; // the conversation carries a last message
    QString lastKind;            // kind name of the last message's type
    std::optional<QString> lastText;
    std::optional<qint64> lastTime; // milliseconds since the epoch
    std::optional<QString> lastServerMsgId;
    bool recalled = false;
    int unread = 0;
    bool muted = false;
    bool stickTop = false;
    QString selfAccid;
};

// One SDK conversation as a conversation row with a stable negative id; none when its id
// does not parse.
std::optional<ConversationSummary> conversationFromNim(const NimConversationFields &fields);

// The negated 31-bit hash of the IM conversation id: -1 to -2147483647, never a product
// server id.
qint64 stableNegativeId(const QString &imConversationId);

// The one order of conversation lists: stick-top rows first, then the later last message
// (whole milliseconds, none as 0), then the smaller id. Negative when `a` comes first.
int compareConversationRecency(const ConversationSummary &a, const ConversationSummary &b);
QList<ConversationSummary> sortConversations(const QList<ConversationSummary> &rows);
// The positions 0..count-1 in that order, rows equal on every key by position; `rowAt` gives
// the row at a position.
QList<qsizetype> conversationRecencyOrder(qsizetype count,
                                         const std::function<const ConversationSummary &(qsizetype)> &rowAt);

// The team id a value stands for: the trimmed text, or the target of a team or super-team
// IM conversation id (the part that is not the own account when that is given).
std::optional<QString> canonicalTeamId(const QString &value, const QString &selfAccid = QString());
// The same from any JSON value (a number gives its rounded integer text).
std::optional<QString> canonicalTeamId(const Json &value, const QString &selfAccid = QString());

// The distinct team ids a team row may stand for, from its peer's team id or else from its
// IM conversation id; never the own account id.
QStringList teamIdCandidates(const ConversationSummary &row, const QString &selfAccid = QString());

// Whether a team row is kept out of a list because its team is recorded as stale.
// `contains` tests the stale-team set; `reconcileBasis` says the list was read with team
// reconciliation; `staleLoaded` says the stale set of the account has been loaded.
bool teamRowHiddenByTombstone(const std::function<bool(const QString &)> &contains, const ConversationSummary &row,
                              bool reconcileBasis, const QString &selfAccid, bool staleLoaded);

} // namespace orvane
