#pragma once

#include "imsdk/nim_notification_records.h"
#include "imsdk/nim_result.h"

#include <QString>
#include <map>

namespace orvane {

class ImServiceSide;
class ServiceConnection;
class ServiceStore;
struct ServiceFriendEvent;

// Custom and broadcast notifications and friend events, pushed to online clients only; the
// one exception is a team's memory wipe, which waits for members who are offline.
class ServiceNotices
{
public:
    // Keeps the broadcast id counter in the store, when there is one.
    ServiceNotices(ImServiceSide &side, ServiceStore *store);

    // Each answers how many clients it reached. A memory wipe of a team (clients drop the
    // team's history on it) is refused with 403 unless its sender is the team's owner or one
    // of its managers (or a system account).
    NimResult<int> sendCustom(const QString &senderId, const QString &receiverId, const QString &content);
    NimResult<int> sendCustomToTeam(const QString &senderId, const QString &teamId, const QString &content);
    int broadcast(const QString &senderId, const QString &content);
    // A memory wipe of the team by `senderId` (refused with 403 unless the owner, a manager or
    // a system account): the team's stored messages are deleted, and every member's clients,
    // the sender's own included, get the wipe notification. A member with no client signed in
    // gets it at the next sign-in instead (the latest wipe of each team), unless no longer a
    // member by then. Answers how many clients it reached now.
    NimResult<int> wipeTeamMemory(const QString &senderId, const QString &teamId);
    // Hands a client of the account that has just signed in and synced the wipes that waited
    // for it, and forgets them.
    void deliverPending(const QString &account, ServiceConnection *connection);
    int pushFriendEvent(const QString &account, const ServiceFriendEvent &event);

private:
    bool mayWipe(const QString &senderId, const QString &content) const;
    void loadPending();

    struct PendingWipe
    {
        QString account;
        QString teamId;
        NimCustomNotification notification;
    };

    ImServiceSide &side_;
    ServiceStore *store_;
    qint64 nextBroadcastId_ = 1;
    std::map<QString, PendingWipe> pending_; // by ServiceStore::pairId(account, team id)
};

} // namespace orvane
