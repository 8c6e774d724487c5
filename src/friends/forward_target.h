#pragma once

#include "core/records/auth_records.h"
#include "core/records/friend_records.h"
#include "im/teams/team_directory.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimSdk;
class SdkNimConversationIdSource;

// Where a message is forwarded: a joined team or a friend; exactly one is set.
struct ForwardTarget
{
    std::optional<TeamDirectoryEntry> team;
    std::optional<FriendInfo> contact;

    // The same friend (by account id) or the same team (by team id); a friend never equals a team.
    bool sameAs(const ForwardTarget &other) const;

    bool operator==(const ForwardTarget &) const = default;
};

// The friends and teams a picker shows.
struct ForwardCatalog
{
    QList<FriendInfo> friends;
    QList<TeamDirectoryEntry> teams;

    bool isEmpty() const { return friends.isEmpty() && teams.isEmpty(); }
};

// What the picker offers for `query`: friends in their loaded order without the signed-in
// account, blank ids, the excluded peer and repeats; teams without blank ids, the excluded team
// and repeats, sorted by name, then team id. A non-blank query keeps what contains it (letter
// case ignored) in the name or the id.
ForwardCatalog visibleForwardCatalog(const QString &excludeAccid, const QString &excludeTeamId,
                                     const QList<FriendInfo> &friends, const QString &query,
                                     const QString &ownAccid, const QList<TeamDirectoryEntry> &teams);

// Every friend: pages of 100 following the next-page token, at most 20 pages. One failed page
// fails the whole load.
QCoro::Task<QList<FriendInfo>> loadForwardFriends(std::shared_ptr<CoreClient> client, SessionInfo session);

// The joined teams (normal and super) completed from the server's profiles, sorted by name.
// Fails with "云信还没准备好" while the IM SDK is missing or not initialised; the SDK outlives
// the call.
QCoro::Task<QList<TeamDirectoryEntry>> loadForwardTeams(QString token, std::shared_ptr<CoreClient> client,
                                                        NimSdk *sdk);

// The IM conversation id of the target: one to one for a friend, the team's own type (2 or 3)
// for a team; none for a blank id, a target with neither, or an id the SDK cannot give. The
// source outlives the call.
QCoro::Task<std::optional<QString>> nimConversationIdForForwardTarget(SdkNimConversationIdSource &ids,
                                                                      ForwardTarget target);

// The product server's conversation id of the target: a friend's conversation is opened; a
// team's comes from its entry, else from the server's team profile. An id of 0 or less gives
// none; server failures reach the caller.
QCoro::Task<std::optional<qint64>> coreConversationIdForForwardTarget(QString token, std::shared_ptr<CoreClient> client,
                                                                      ForwardTarget target);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::ForwardTarget)
