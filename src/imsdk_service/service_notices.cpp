#include "imsdk_service/service_notices.h"

#include "core/base/memory_wipe_content.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/service_guards.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_store.h"
#include "imsdk_service/service_teams.h"

#include <algorithm>

namespace orvane {

ServiceNotices::ServiceNotices(ImServiceSide &side, ServiceStore *store) : side_(side), store_(store)
{
    if (store_) {
        nextBroadcastId_ = std::max(nextBroadcastId_, store_->counter(StoreCounter::NextBroadcastId).value_or(0));
        loadPending();
    }
}

void ServiceNotices::loadPending()
{
    for (const ServiceStore::Record &record : store_->load(StoreKind::PendingWipe)) {
        PendingWipe wipe;
        if (!wireMember(record.body, "account", wipe.account) || !wireMember(record.body, "teamId", wipe.teamId)
            || !wireMember(record.body, "notification", wipe.notification)
            || record.id != ServiceStore::pairId(wipe.account, wipe.teamId))
            store_->refuse(StoreKind::PendingWipe, record.id);
        pending_[record.id] = std::move(wipe);
    }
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

NimResult<int> ServiceNotices::wipeTeamMemory(const QString &senderId, const QString &teamId)
{
    const auto team = side_.teams().team(teamId);
    if (!team || !team->isValidTeam)
        return NimResult<int>::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    if (!mayWipeTeamMemory(side_, senderId, teamId))
        return NimResult<int>::failure(nimcode::kForbidden, QStringLiteral("only the team owner or a manager may wipe its memory"));
    side_.messages().eraseTeam(teamId);
    Json content = Json::object();
    content["kind"] = "memory_wipe";
    content["team_id"] = utf8(teamId);
    const NimConversationType type =
        team->teamType == NimTeamType::Super ? NimConversationType::SuperTeam : NimConversationType::Team;
    const NimCustomNotification notification{senderId, teamId, type, qs(content.dump()), side_.nowMs()};
    int reached = 0;
    for (const QString &member : side_.teams().memberIds(teamId)) {
        const QList<ServiceConnection *> connections = side_.sessions().connections(member);
        for (ServiceConnection *connection : connections) {
            connection->deliverCustomNotifications({notification});
            ++reached;
        }
        if (!connections.isEmpty())
            continue;
        // A device that was signed out keeps the wiped history until it hears of the wipe.
        const QString id = ServiceStore::pairId(member, teamId);
        pending_[id] = PendingWipe{member, teamId, notification};
        if (store_) {
            Json body = Json::object();
            body["account"] = utf8(member);
            body["teamId"] = utf8(teamId);
            body["notification"] = toWire(notification);
            store_->put(StoreKind::PendingWipe, id, body);
        }
    }
    return NimResult<int>::success(reached);
}

void ServiceNotices::deliverPending(const QString &account, ServiceConnection *connection)
{
    QList<NimCustomNotification> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.account != account) {
            ++it;
            continue;
        }
        // One who has left the team since has no say in its history any more, nor it in theirs.
        if (side_.teams().member(it->second.teamId, account))
            due.append(it->second.notification);
        if (store_)
            store_->remove(StoreKind::PendingWipe, it->first);
        it = pending_.erase(it);
    }
    if (!due.isEmpty() && connection)
        connection->deliverCustomNotifications(due);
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
