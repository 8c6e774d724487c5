/*
 * Loads the friend and team lists page by page and narrows them to the entries that match a query.
 * The loaders carry the server's page token from one call to the next and look at the ticket
 * before each read. The filters work on lists already in memory, so a caller can load once and
 * filter for several queries.
 */
#include "search/search_directories.h"

#include <algorithm>

namespace orvane {

// The client is held by reference across every co_await, so it has to outlive the task.
QCoro::Task<QList<FriendInfo>> loadFriendDirectory(CoreClient &client, QString token, SearchTicket ticket)
{
    QList<FriendInfo> friends;
    QString pageToken;
    // With full pages this stops at 20 * 100 = 2000 friends; what lies beyond is left out without
    // an error.
    for (int page = 0; page < kSearchDirectoryMaxPages; ++page) {
        ticket.ensureCurrent();
        const FriendListPage read = co_await client.friendsList(token, kSearchDirectoryPageSize, pageToken, QString());
        friends += read.items;
        // Without a token there is nothing to ask for the next page with, so a missing or empty
        // one ends the loop even when hasMore is set.
        if (!read.hasMore || !read.nextToken || read.nextToken->isEmpty())
            break;
        pageToken = *read.nextToken;
    }
    co_return friends;
}

QCoro::Task<QList<JoinedTeamItem>> loadGroupDirectory(QString accid, QString token, CoreClient &client,
                                                      SearchTicket ticket)
{
    QList<JoinedTeamItem> teams;
    QString pageToken;
    for (int page = 0; page < kSearchDirectoryMaxPages; ++page) {
        ticket.ensureCurrent();
        const JoinedTeamPage read = co_await client.joinedTeams(token, accid, pageToken, kSearchDirectoryPageSize);
        teams += read.items;
        if (!read.hasMore || !read.nextToken || read.nextToken->isEmpty())
            break;
        pageToken = *read.nextToken;
    }
    co_return teams;
}

QList<ContactSearchHit> filterContacts(const QList<FriendInfo> &friends, const QString &query)
{
    QList<ContactSearchHit> hits;
    const QString needle = searchNeedle(query);
    // Every string contains the empty string, so a blank query would otherwise match every friend.
    if (needle.isEmpty())
        return hits;
    for (const FriendInfo &person : friends) {
        const bool matches = person.nickname.value_or(QString()).toLower().contains(needle)
            || person.accid.toLower().contains(needle) || person.remark.value_or(QString()).toLower().contains(needle);
        if (matches)
            hits.append({person.accid, person.nickname, person.remark});
    }
    // Sorts by the title shown, which may differ from the field that matched; equal titles keep
    // the order of the input.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const ContactSearchHit &a, const ContactSearchHit &b) { return a.title() < b.title(); });
    return hits;
}

QList<GroupSearchHit> filterGroups(const QList<JoinedTeamItem> &teams, const QString &query)
{
    QList<GroupSearchHit> hits;
    const QString needle = searchNeedle(query);
    if (needle.isEmpty())
        return hits;
    for (const JoinedTeamItem &team : teams) {
        if (team.name.toLower().contains(needle) || team.teamId.toLower().contains(needle))
            hits.append({team.teamId, team.name});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const GroupSearchHit &a, const GroupSearchHit &b) { return a.title() < b.title(); });
    return hits;
}

} // namespace orvane
