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
// one exception is a team's memory wipe, which every device of a member gets until it has
// applied it (the team keeps its latest wipe mark, devices tell theirs at each sync).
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
    // The system account the service's memory wipes come from; the host names it once. Clients
    // carry out a wipe only from such an account, so the role is checked once, when it is
    // ordered.
    void setWipeSpeaker(const QString &account) { wipeSpeaker_ = account; }
    // A memory wipe of the team ordered by `orderedBy` (refused with 403 unless the team's
    // owner, one of its managers or a system account, now; 503 without a speaker): the team's
    // stored messages are deleted, its wipe mark moves to now on the message clock, and every
    // member's online clients, the orderer's own included, get the wipe from the speaker,
    // naming the team, the mark and who ordered it. Answers how many clients it reached now.
    NimResult<int> wipeTeamMemory(const QString &orderedBy, const QString &teamId);
    // After a client's sync: the wipe of every team the account is in (or left after its
    // wipe) whose mark is newer than the one the client says it applied (`applied`, by team id).
    void deliverWipes(const QString &account, ServiceConnection *connection, const std::map<QString, qint64> &applied);
    int pushFriendEvent(const QString &account, const ServiceFriendEvent &event);

private:
    bool mayWipe(const QString &senderId, const QString &content) const;
    // Wipes that waited per account in files from before wipe marks become their teams' marks.
    void adoptWaitingWipes();
    NimCustomNotification wipeNotification(const QString &teamId, qint64 mark, const QString &orderedBy) const;

    ImServiceSide &side_;
    ServiceStore *store_;
    qint64 nextBroadcastId_ = 1;
    QString wipeSpeaker_;
};

} // namespace orvane
