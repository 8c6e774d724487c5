/*
 * Collects the viewer's remarks for their friends by following the server's page tokens one
 * request at a time, and hands back whatever was gathered when the pages end, the limit is reached
 * or a request fails.
 */
#include "teams/members/team_member_remarks.h"

#include "core/api/core_client.h"

namespace orvane {

QCoro::Task<QHash<QString, QString>> loadFriendRemarks(std::shared_ptr<CoreClient> client, QString token)
{
    QHash<QString, QString> remarks;
    if (!client)
        co_return remarks;
    QString pageToken;
    // The limit ends the loop even if the server keeps reporting more: 20 pages of 100 cover 2000
    // friends.
    for (int page = 0; page < kRemarkPageLimit; ++page) {
        FriendListPage listed;
        try {
            listed = co_await client->friendsList(token, kRemarkPageSize, pageToken, QString());
        } catch (...) {
            break; // the members show with the remarks found so far
        }
        for (const FriendInfo &friendRow : listed.items) {
            const QString remark = friendRow.remark.value_or(QString()).trimmed();
            if (!remark.isEmpty())
                remarks.insert(friendRow.accid, remark);
        }
        // A promise of more without a usable token also stops here, since an empty token would ask
        // for the first page again.
        if (!listed.hasMore || !listed.nextToken || listed.nextToken->isEmpty())
            break;
        pageToken = *listed.nextToken;
    }
    co_return remarks;
}

} // namespace orvane
