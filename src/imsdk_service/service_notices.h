#pragma once

#include "imsdk/nim_result.h"

#include <QString>

namespace orvane {

class ImServiceSide;
class ServiceStore;
struct ServiceFriendEvent;

// Custom and broadcast notifications and friend events, pushed to online clients only: the
// service keeps none of them for later.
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
    int pushFriendEvent(const QString &account, const ServiceFriendEvent &event);

private:
    bool mayWipe(const QString &senderId, const QString &content) const;

    ImServiceSide &side_;
    ServiceStore *store_;
    qint64 nextBroadcastId_ = 1;
};

} // namespace orvane
