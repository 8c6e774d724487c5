/*
 * Supplies the forward picker with its friends and teams and turns the chosen target into
 * conversation ids. The two loaders fetch the lists, visibleForwardCatalog filters them for a
 * query without any request, and the last two functions resolve a choice through the IM SDK or the
 * product server. No state is kept between calls. The coroutines take strings, client and target
 * by value, so these live on across suspension, while the SDK and the id source are borrowed.
 */
#include "friends/forward_target.h"

#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "friends/friend_picker_state.h"
#include "im/session/nim_conversation_ids.h"
#include "im/teams/team_ops.h"
#include "imsdk/nim_sdk.h"

#include <QSet>
#include <algorithm>

namespace orvane {

// An empty id matches nothing, so a target without ids is not even the same as itself. Ids are
// compared as stored, without trimming.
bool ForwardTarget::sameAs(const ForwardTarget &other) const
{
    if (contact && !contact->accid.isEmpty())
        return other.contact && other.contact->accid == contact->accid;
    if (team && !team->teamId.isEmpty())
        return other.team && other.team->teamId == team->teamId;
    return false;
}

ForwardCatalog visibleForwardCatalog(const QString &excludeAccid, const QString &excludeTeamId,
                                     const QList<FriendInfo> &friends, const QString &query,
                                     const QString &ownAccid, const QList<TeamDirectoryEntry> &teams)
{
    const QString needle = query.trimmed().toLower();
    const QString own = ownAccid.trimmed();
    const QString peer = excludeAccid.trimmed();
    const QString excludedTeam = excludeTeamId.trimmed();
    ForwardCatalog catalog;

    QSet<QString> taken;
    taken.reserve(friends.size());
    for (const FriendInfo &person : friends) {
        // Trimming serves the comparisons alone: " a1" and "a1" count as repeats, but the kept
        // entry goes into the catalog unchanged.
        const QString accid = person.accid.trimmed();
        if (accid.isEmpty() || accid == own || accid == peer || taken.contains(accid))
            continue;
        // The first friend with an id wins, whether or not the query keeps it.
        taken.insert(accid);
        if (!needle.isEmpty() && !person.displayName().toLower().contains(needle) &&
            !accid.toLower().contains(needle))
            continue;
        catalog.friends.append(person);
    }

    // Friends and teams share the set one after the other; without the clearing, a team whose id
    // equals a friend's account id would be dropped as a repeat.
    taken.clear();
    for (const TeamDirectoryEntry &team : teams) {
        const QString id = team.teamId.trimmed();
        if (id.isEmpty() || id == excludedTeam || taken.contains(id))
            continue;
        taken.insert(id);
        if (!needle.isEmpty() && !team.name.toLower().contains(needle) && !id.toLower().contains(needle))
            continue;
        catalog.teams.append(team);
    }
    std::stable_sort(catalog.teams.begin(), catalog.teams.end(),
                     [](const TeamDirectoryEntry &a, const TeamDirectoryEntry &b) {
                         // Names compare by character code, so "Beta" sorts before "alpha"
                         // although the search ignores letter case.
                         if (a.name != b.name)
                             return a.name < b.name;
                         return a.teamId < b.teamId;
                     });
    return catalog;
}

QCoro::Task<QList<FriendInfo>> loadForwardFriends(std::shared_ptr<CoreClient> client, SessionInfo session)
{
    co_return co_await readPickerFriends(std::move(client), session.token, QString());
}

QCoro::Task<QList<TeamDirectoryEntry>> loadForwardTeams(QString token, std::shared_ptr<CoreClient> client,
                                                        NimSdk *sdk)
{
    // Thrown inside the coroutine, so the caller meets the error when it awaits the task, not at
    // the call itself.
    if (!sdk || !sdk->isInitialized())
        throw StateError(QStringLiteral("云信还没准备好"));
    // Lives in this coroutine's frame, and awaiting here keeps it there until the load ends;
    // handing back the inner task directly would destroy it too early.
    NimTeamOps ops(*sdk);
    co_return co_await ops.loadJoinedTeamDirectory(std::move(token), std::move(client));
}

QCoro::Task<std::optional<QString>> nimConversationIdForForwardTarget(SdkNimConversationIdSource &ids,
                                                                      ForwardTarget target)
{
    QString id;
    int type = kNimConversationP2p;
    if (target.contact) {
        id = target.contact->accid.trimmed();
    } else if (target.team) {
        id = target.team->teamId.trimmed();
        type = target.team->conversationType == kNimConversationSuperTeam ? kNimConversationSuperTeam
                                                                          : kNimConversationTeam;
    }
    if (id.isEmpty())
        co_return std::nullopt;
    const std::optional<QString> conversation = co_await ids.officialNimConversationId(id, type);
    if (!conversation || conversation->trimmed().isEmpty())
        co_return std::nullopt;
    co_return conversation;
}

QCoro::Task<std::optional<qint64>> coreConversationIdForForwardTarget(QString token, std::shared_ptr<CoreClient> client,
                                                                      ForwardTarget target)
{
    qint64 id = 0;
    if (target.contact) {
        const ConversationSummary opened = co_await client->openConversation(token, target.contact->accid);
        id = opened.id;
    } else if (target.team) {
        id = target.team->conversationId;
        // A blank id would ask for the team list's path instead of a team.
        if (id <= 0 && !target.team->teamId.trimmed().isEmpty()) {
            const TeamProfile profile = co_await client->getTeam(token, target.team->teamId);
            id = profile.conversationId;
        }
    }
    // Covers a target with neither side too, since its id is still 0. A team entry with 0 whose
    // profile says 42 gives 42; if the profile also says 0, there is none.
    if (id <= 0)
        co_return std::nullopt;
    co_return id;
}

} // namespace orvane
