#pragma once

#include "core/records/conversation_summary.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// What kind of read a table shot comes from: the IM SDK's local database (cache) or the IM
// cloud or the product server (sync). Once a sync shot is in a table, cache shots are stale.
enum class ConversationTableRole
{
    Cache,
    Sync,
};

// "ConversationTableRole." followed by "cache" or "sync".
QString conversationTableRoleText(ConversationTableRole role);

// One whole conversation list, numbered by the read that made it so that a table can tell
// an answer that arrived late from a newer one.
struct ConversationTableShot
{
    qint64 seq = 0;
    ConversationTableRole role = ConversationTableRole::Sync;
    QList<ConversationSummary> rows;
};

// The answer of the first, local table read. Without rows the caller shows nothing yet;
// `blocked` says the local read failed for a reason other than the IM SDK still starting.
struct LocalConversationRows
{
    bool blocked = false;
    std::optional<QList<ConversationSummary>> rows;
    qint64 seq = 0;
};

// One conversation listing of the IM service (its cloud or its local database), and whether
// the listing had a confirmed list of joined teams to check team rows against.
struct ListedConversationTable
{
    QList<ConversationSummary> items;
    bool teamReconcileBasis = false;
};

} // namespace orvane
