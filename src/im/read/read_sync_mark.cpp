#include "core/records/conversation_summary.h"
#include "im/session/nim_conversation_ids.h"
#include "im/read/read_sync.h"

namespace orvane {

QCoro::Task<std::optional<QString>> nimConversationIdForMark(ConversationSummary row, NimConversationIdLookup lookup)
{
    const QString own = row.nimConversationId.value_or(QString()).trimmed();
    if (parseNimConversationId(own))
        co_return own;
    const bool team = row.peer.isTeam();
    const QString target = team ? row.peer.teamId.value_or(QString()).trimmed() : row.peer.accid.trimmed();
    if (target.isEmpty() || !lookup)
        co_return std::nullopt;
    co_return co_await lookup(target, team ? kNimConversationTeam : kNimConversationP2p);
}

} // namespace orvane
