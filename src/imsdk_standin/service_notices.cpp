/*
 * Hands one record per call to the connections that the session registry lists at that moment for
 * the accounts concerned. The result counts connections, not accounts: a receiver signed in on two
 * clients adds 2, and 0 means that no client got it.
 */
#include "imsdk_standin/service_notices.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/service_connection.h"
#include "imsdk_standin/service_sessions.h"
#include "imsdk_standin/service_teams.h"

namespace orvane {

ServiceNotices::ServiceNotices(ImServiceSide &side) : side_(side) {}

int ServiceNotices::sendCustom(const QString &senderId, const QString &receiverId, const QString &content)
{
    NimCustomNotification notification{senderId, receiverId, NimConversationType::P2p, content, side_.nowMs()};
    int reached = 0;
    for (ServiceConnection *connection : side_.sessions().connections(receiverId)) {
        connection->deliverCustomNotifications({notification});
        ++reached;
    }
    return reached;
}

int ServiceNotices::sendCustomToTeam(const QString &senderId, const QString &teamId, const QString &content)
{
    const auto team = side_.teams().team(teamId);
    // A team that isn't found is treated as an ordinary Team.
    const NimConversationType type = team && team->teamType == NimTeamType::Super ? NimConversationType::SuperTeam
                                                                                   : NimConversationType::Team;
    NimCustomNotification notification{senderId, teamId, type, content, side_.nowMs()};
    int reached = 0;
    for (const QString &member : side_.teams().memberIds(teamId)) {
        // Skips the sender on all its clients. If A writes to a team of A, B and C, with B on two
        // clients and C offline, the result is 2.
        if (member == senderId)
            continue;
        for (ServiceConnection *connection : side_.sessions().connections(member)) {
            connection->deliverCustomNotifications({notification});
            ++reached;
        }
    }
    return reached;
}

int ServiceNotices::broadcast(const QString &senderId, const QString &content)
{
    // The id is used up even when nobody is online, and every client reached by one broadcast sees
    // the same id. The sender's own clients are not left out, unlike in sendCustomToTeam().
    NimBroadcastNotification notification{nextBroadcastId_++, senderId, content, side_.nowMs()};
    int reached = 0;
    for (const QString &account : side_.sessions().onlineAccounts()) {
        for (ServiceConnection *connection : side_.sessions().connections(account)) {
            connection->deliverBroadcasts({notification});
            ++reached;
        }
    }
    return reached;
}

// Passes the caller's event on as it is, with no time or id added here.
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
