/*
 * Builds the string keys that identify a conversation row from the first usable id in a fixed
 * order, with prefixes that keep the kinds of id apart.
 */
#include "desktop/live/dsk_peer_key.h"

#include "core/records/conversation_summary.h"

namespace orvane {

QString winPeerKey(const ConversationSummary &row)
{
    if (row.peer.isTeam()) {
        // A team row with a blank team id falls through to the account id below.
        const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
        if (!teamId.isEmpty())
            return QStringLiteral("t:") + teamId;
    }
    const QString accid = row.peer.accid.trimmed();
    if (!accid.isEmpty())
        return QStringLiteral("p:") + accid;
    return winConversationKey(row);
}

QString winConversationKey(const ConversationSummary &row)
{
    // Row id 7 gives "c:7"; 0 or less counts as no id.
    if (row.id > 0)
        return QStringLiteral("c:") + QString::number(row.id);
    const QString nimId = row.nimConversationId.value_or(QString()).trimmed();
    if (!nimId.isEmpty())
        return QStringLiteral("n:") + nimId;
    if (row.peer.isTeam())
        return QStringLiteral("t:") + row.peer.teamId.value_or(QString());
    return QStringLiteral("p:") + row.peer.accid;
}

} // namespace orvane
