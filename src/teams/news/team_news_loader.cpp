/*
 * Builds the list of teams an account may manage, with the join requests that wait in each. The
 * joined listing is read first, page by page; then each item in turn has its profile fetched, the
 * account's role checked and, if that passes, its applications fetched. The requests run one after
 * another, so a load costs up to two per joined team on top of the listing. Managed teams with
 * nothing waiting stay in the result with an empty list.
 */
#include "teams/news/team_news_loader.h"

#include "core/api/core_client.h"
#include "core/records/team_profile.h"
#include "core/transport/core_exception.h"

#include <algorithm>

namespace orvane {
namespace {

const QString kPendingStatus = QStringLiteral("pending");

// One page of the listing; a 404 or 403 is told apart by the caller.
QCoro::Task<JoinedTeamPage> teamNewsPage(std::shared_ptr<CoreClient> client, QString token, QString accid,
                                         QString cursor)
{
    co_return co_await client->joinedTeams(std::move(token), std::move(accid), std::move(cursor), std::nullopt);
}

QCoro::Task<QList<JoinedTeamItem>> teamNewsJoined(std::shared_ptr<CoreClient> client, QString token, QString accid)
{
    QList<JoinedTeamItem> items;
    QString cursor;
    for (int page = 0; page < kTeamNewsMaxPages; ++page) {
        const JoinedTeamPage read = co_await teamNewsPage(client, token, accid, cursor);
        items.append(read.items);
        // Without hasMore the token is ignored, and hasMore without a token gives an empty string,
        // which ends the loop just below.
        const QString next = read.hasMore ? read.nextToken.value_or(QString()) : QString();
        // A server that hands back the token it was given would have us read the same page forever.
        if (next.isEmpty() || next == cursor)
            break;
        cursor = next;
    }
    co_return items;
}

bool hasStatus(const std::exception_ptr &failure, std::initializer_list<qint64> statuses)
{
    // An exception_ptr can be examined only by rethrowing it. Failures other than CoreException
    // match no status, so the callers pass them on.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return std::find(statuses.begin(), statuses.end(), core.status()) != statuses.end();
    } catch (...) {
        return false;
    }
}

QString teamNewsName(const TeamProfile &team, const JoinedTeamItem &item)
{
    // A profile name of blanks with "Chess" in the listing gives "Chess"; the fixed word is used
    // when both are blank.
    const QString own = team.name.trimmed();
    if (!own.isEmpty())
        return own;
    const QString listed = item.name.trimmed();
    return listed.isEmpty() ? QStringLiteral("群聊") : listed;
}

} // namespace

bool teamNewsCanManage(const TeamProfile &team, const QString &accid)
{
    const QString self = accid.trimmed();
    // Otherwise a blank account would match a profile whose ownerAccid is empty.
    if (self.isEmpty())
        return false;
    // Tested apart from the member list, so an owner who is missing there still counts.
    if (team.ownerAccid == self)
        return true;
    return std::any_of(team.members.begin(), team.members.end(), [&self](const TeamMemberInfo &member) {
        return member.accid == self
               && (member.role == QLatin1String("owner") || member.role == QLatin1String("manager"));
    });
}

QCoro::Task<QList<TeamNewsGroup>> loadManagedTeamNews(QString accid, QString token, std::shared_ptr<CoreClient> client)
{
    const QList<JoinedTeamItem> joined = co_await teamNewsJoined(client, token, accid);
    QList<TeamNewsGroup> groups;
    for (const JoinedTeamItem &item : joined) {
        std::optional<TeamProfile> team;
        std::exception_ptr failure;
        try {
            team = co_await client->getTeam(token, item.teamId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A team gone since the listing was read is simply not news.
            if (hasStatus(failure, {404}))
                continue;
            // Ends the whole load; the groups gathered so far are lost with it.
            std::rethrow_exception(failure);
        }
        if (!teamNewsCanManage(*team, accid))
            continue;
        QList<TeamJoinApplication> applications;
        try {
            applications = co_await client->joinApplications(token, item.teamId);
        } catch (...) {
            // failure is still null before this read, because a failed profile read has already
            // left the iteration.
            failure = std::current_exception();
        }
        if (failure) {
            // The role changed or the team went between the two reads.
            if (hasStatus(failure, {403, 404}))
                continue;
            std::rethrow_exception(failure);
        }
        TeamNewsGroup group;
        group.teamId = item.teamId;
        group.name = teamNewsName(*team, item);
        for (const TeamJoinApplication &application : std::as_const(applications))
            if (application.status == kPendingStatus)
                group.pending.append(application);
        group.avatarUrl = team->avatarUrl;
        groups.append(std::move(group));
    }
    // Upper case sorts before lower case, so "Zoo" precedes "apple"; teams of the same name keep
    // the listing's order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TeamNewsGroup &a, const TeamNewsGroup &b) { return a.name < b.name; });
    co_return groups;
}

int teamNewsPendingCount(const QList<TeamNewsGroup> &groups)
{
    int count = 0;
    for (const TeamNewsGroup &group : groups)
        count += int(group.pending.size());
    return count;
}

} // namespace orvane
