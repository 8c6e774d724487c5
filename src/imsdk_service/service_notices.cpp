#include "imsdk_service/service_notices.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_guards.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_store.h"
#include "imsdk_service/service_teams.h"

#include <algorithm>

namespace orvane {

ServiceNotices::ServiceNotices(ImServiceSide &side, ServiceStore *store) : side_(side), store_(store)
{
    if (store_)
        nextBroadcastId_ = std::max(nextBroadcastId_, store_->counter(StoreCounter::NextBroadcastId).value_or(0));
}

bool ServiceNotices::mayWipe(const QString &senderId, const QString &content) const
{
    const std::optional<QString> teamId = memoryWipeTeamId(content);
    return !teamId || mayWipeTeamMemory(side_, senderId, *teamId);
}

NimResult<int> ServiceNotices::sendCustom(const QString &senderId, const QString &receiverId, const QString &content)
{
    if (!mayWipe(senderId, content))
        return NimResult<int>::failure(nimcode::kForbidden, QStringLiteral("only the team owner or a manager may wipe its memory"));
    NimCustomNotification notification{senderId, receiverId, NimConversationType::P2p, content, side_.nowMs()};
    int reached = 0;
    for (ServiceConnection *connection : side_.sessions().connections(receiverId)) {
        connection->deliverCustomNotifications({notification});
        ++reached;
    }
    return NimResult<int>::success(reached);
}

NimResult<int> ServiceNotices::sendCustomToTeam(const QString &senderId, const QString &teamId,
                                                const QString &content)
{
    if (!mayWipe(senderId, content))
        return NimResult<int>::failure(nimcode::kForbidden, QStringLiteral("only the team owner or a manager may wipe its memory"));
    const auto team = side_.teams().team(teamId);
    const NimConversationType type = team && team->teamType == NimTeamType::Super ? NimConversationType::SuperTeam
                                                                                   : NimConversationType::Team;
    NimCustomNotification notification{senderId, teamId, type, content, side_.nowMs()};
    int reached = 0;
    for (const QString &member : side_.teams().memberIds(teamId)) {
        if (member == senderId)
            continue;
        for (ServiceConnection *connection : side_.sessions().connections(member)) {
            connection->deliverCustomNotifications({notification});
            ++reached;
        }
    }
    return NimResult<int>::success(reached);
}

int ServiceNotices::broadcast(const QString &senderId, const QString &content)
{
    NimBroadcastNotification notification{nextBroadcastId_++, senderId, content, side_.nowMs()};
    if (store_)
        store_->setCounter(StoreCounter::NextBroadcastId, nextBroadcastId_);
    int reached = 0;
    for (const QString &account : side_.sessions().onlineAccounts()) {
        for (ServiceConnection *connection : side_.sessions().connections(account)) {
            connection->deliverBroadcasts({notification});
            ++reached;
        }
    }
    return reached;
}

int ServiceNotices::pushFriendEvent(const QString &account, const ServiceFriendEvent &event)
{
    int reached = 0;
    for (ServiceConnection *connection : side_.sessions().connections(account)) {
        connection->deliverFriendEvent(event);
        ++reached;
    }
    return reached;
}

} // namespace orvane
