/*
 * Pushes custom notifications, broadcasts and friend events straight to the connections the
 * sessions hold at that moment and counts them, so an account with no connection adds nothing to
 * the count and nothing is queued for it here. A team's memory wipe takes a second path:
 * wipeTeamMemory erases the messages, leaves a mark with the team and pushes the notice, and
 * deliverWipes later compares that mark with what a syncing client says it applied. Both paths
 * need the wipe speaker to be set first. The store holds the broadcast counter and old waiting
 * wipes, which become team marks on construction.
 */
#include "imsdk_service/service_notices.h"

#include "core/base/memory_wipe_content.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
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
        // The stored counter is the next unused id, so the larger value continues the sequence: 8
        // stored after broadcast 7 gives 8, and a missing counter leaves the initial 1.
        nextBroadcastId_ = std::max(nextBroadcastId_, store_->counter(StoreCounter::NextBroadcastId).value_or(0));
        // Reads and writes team marks through the side, so its teams must already be usable when
        // this object is built.
        adoptWaitingWipes();
    }
}

void ServiceNotices::adoptWaitingWipes()
{
    for (const ServiceStore::Record &record : store_->load(StoreKind::PendingWipe)) {
        QString account;
        QString teamId;
        NimCustomNotification notification;
        // All three members must decode, and the record's id must be the one built from its own
        // account and team.
        if (!wireMember(record.body, "account", account) || !wireMember(record.body, "teamId", teamId)
            || !wireMember(record.body, "notification", notification)
            || record.id != ServiceStore::pairId(account, teamId))
            store_->refuse(StoreKind::PendingWipe, record.id);
        // Records are per account, so one team may have several. The latest time wins whatever the
        // load order: times 100, 300 and 200 leave the mark at 300, and a newer mark the team
        // already has stays.
        const std::optional<ServiceTeamWipe> kept = side_.teams().wipeOf(teamId);
        if (!kept || kept->mark < notification.time)
            side_.teams().setWipe(teamId, ServiceTeamWipe{notification.time, notification.senderId});
        // Removed after the mark is set: a stop between the two steps leaves the record to be read
        // again, and the comparison above makes that repeat harmless.
        store_->remove(StoreKind::PendingWipe, record.id);
    }
}

// Content that names no team to wipe passes without a role check. The team checked is the one
// inside the content, which need not be the one the notification is sent to.
bool ServiceNotices::mayWipe(const QString &senderId, const QString &content) const
{
    const std::optional<QString> teamId = memoryWipeTeamId(content);
    return !teamId || mayWipeTeamMemory(side_, senderId, *teamId);
}

// A receiver with no connection is still a success, with a count of 0.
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
    // A team that is not found is treated as an ordinary one; only a found super team changes the
    // type.
    const auto team = side_.teams().team(teamId);
    const NimConversationType type = team && team->teamType == NimTeamType::Super ? NimConversationType::SuperTeam
                                                                                   : NimConversationType::Team;
    NimCustomNotification notification{senderId, teamId, type, content, side_.nowMs()};
    int reached = 0;
    for (const QString &member : side_.teams().memberIds(teamId)) {
        // Skips all of the sender's clients, not just the sending one: if the sender has two, a
        // second member two and a third none, the answer is 2.
        if (member == senderId)
            continue;
        for (ServiceConnection *connection : side_.sessions().connections(member)) {
            connection->deliverCustomNotifications({notification});
            ++reached;
        }
    }
    return NimResult<int>::success(reached);
}

// The notification's own time is the moment of sending, while the mark travels inside the content.
// A wipe delivered again at a later sync thus has a new time but the same mark, and the mark is
// what applied wipes are compared by.
NimCustomNotification ServiceNotices::wipeNotification(const QString &teamId, qint64 mark,
                                                      const QString &orderedBy) const
{
    const auto team = side_.teams().team(teamId);
    const NimConversationType type =
        team && team->teamType == NimTeamType::Super ? NimConversationType::SuperTeam : NimConversationType::Team;
    Json content = Json::object();
    content["kind"] = "memory_wipe";
    content["team_id"] = utf8(teamId);
    content["mark"] = mark;
    content["by"] = utf8(orderedBy);
    return NimCustomNotification{wipeSpeaker_, teamId, type, qs(content.dump()), side_.nowMs()};
}

NimResult<int> ServiceNotices::wipeTeamMemory(const QString &orderedBy, const QString &teamId)
{
    const auto team = side_.teams().team(teamId);
    if (!team || !team->isValidTeam)
        return NimResult<int>::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    if (!mayWipeTeamMemory(side_, orderedBy, teamId))
        return NimResult<int>::failure(nimcode::kForbidden, QStringLiteral("only the team owner or a manager may wipe its memory"));
    // Checked before anything is erased, so a refusal here leaves the team's messages and mark as
    // they were.
    if (wipeSpeaker_.isEmpty() || !side_.accounts().isSystem(wipeSpeaker_))
        return NimResult<int>::failure(nimcode::kUnavailable, QStringLiteral("no account speaks for the service"));
    side_.messages().eraseTeam(teamId);
    // Every message stored from now on is newer than the mark, so a device that applies the
    // mark keeps them.
    const qint64 mark = side_.messages().stamp();
    // Recorded before the push, so members who are offline now can still get the wipe from
    // deliverWipes.
    side_.teams().setWipe(teamId, ServiceTeamWipe{mark, orderedBy});
    const NimCustomNotification notification = wipeNotification(teamId, mark, orderedBy);
    int reached = 0;
    for (const QString &member : side_.teams().memberIds(teamId)) {
        for (ServiceConnection *connection : side_.sessions().connections(member)) {
            connection->deliverCustomNotifications({notification});
            ++reached;
        }
    }
    return NimResult<int>::success(reached);
}

void ServiceNotices::deliverWipes(const QString &account, ServiceConnection *connection,
                                  const std::map<QString, qint64> &applied)
{
    // Without a speaker nothing is sent, but the marks stay with their teams and a later sync can
    // still deliver them.
    if (!connection || wipeSpeaker_.isEmpty())
        return;
    QList<NimCustomNotification> due;
    for (const auto &[teamId, wipe] : side_.teams().wipes()) {
        // A member, or one who left after the wipe and still keeps what was said before it;
        // one who joined after it never held what it took.
        const std::optional<qint64> readable = side_.teams().readableUntil(teamId, account);
        const std::optional<NimTeamMember> member = side_.teams().member(teamId, account);
        // With a mark of 500, an account that can read until 400 is skipped and one that can read
        // until 600 is due. A member who joined at 550 is skipped, while one who joined at exactly
        // 500 still gets it.
        if (!readable || *readable < wipe.mark || (member && member->joinTime > wipe.mark))
            continue;
        const auto done = applied.find(teamId);
        // An applied mark of 500 settles a wipe marked 500; 300, or no entry for the team, leaves
        // it due.
        if (done != applied.end() && done->second >= wipe.mark)
            continue;
        due.append(wipeNotification(teamId, wipe.mark, wipe.orderedBy));
    }
    if (!due.isEmpty())
        connection->deliverCustomNotifications(due);
}

int ServiceNotices::broadcast(const QString &senderId, const QString &content)
{
    NimBroadcastNotification notification{nextBroadcastId_++, senderId, content, side_.nowMs()};
    // Saved before the first delivery, so a restart midway does not hand out an id that clients
    // have already seen.
    if (store_)
        store_->setCounter(StoreCounter::NextBroadcastId, nextBroadcastId_);
    int reached = 0;
    // The sender's own clients are not left out and count as reached.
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
