#pragma once

#include <QString>

namespace orvane {

class ImServiceSide;
struct ServiceFriendEvent;

// Custom and broadcast notifications and friend events, pushed to online clients only: the
// service keeps none of them for later.
class ServiceNotices
{
public:
    explicit ServiceNotices(ImServiceSide &side);

    // Each answers how many clients it reached.
    int sendCustom(const QString &senderId, const QString &receiverId, const QString &content);
    int sendCustomToTeam(const QString &senderId, const QString &teamId, const QString &content);
    int broadcast(const QString &senderId, const QString &content);
    int pushFriendEvent(const QString &account, const ServiceFriendEvent &event);

private:
    ImServiceSide &side_;
    qint64 nextBroadcastId_ = 1;
};

} // namespace orvane
