/*
 * Reads the friend list page by page into one roster and reduces friends to the fields the name
 * book takes. Each reply's token leads to the next page, and an error ends the loop with the pages
 * read so far.
 */
#include "desktop/live/dsk_friend_roster.h"

#include "contacts/person_name_book.h"
#include "core/api/core_client.h"

namespace orvane {
namespace {

// Together the two limits cap a roster at 100 × 20 = 2000 friends, if the server keeps to the page
// size.
constexpr int kDskFriendPageSize = 100;
constexpr int kDskFriendPageLimit = 20;

} // namespace

QCoro::Task<DskFriendRoster> dskReadFriends(std::shared_ptr<CoreClient> core, QString token)
{
    DskFriendRoster roster;
    QString pageToken;
    try {
        for (int page = 0; page < kDskFriendPageLimit; ++page) {
            const FriendListPage reply = co_await core->friendsList(token, kDskFriendPageSize, pageToken, QString());
            roster.items.append(reply.items);
            // A missing or empty token also ends the paging, as an empty one would ask for the
            // first page again.
            if (!reply.hasMore || reply.nextToken.value_or(QString()).isEmpty())
                break;
            pageToken = *reply.nextToken;
        }
        // Skipped when a page throws, so complete stays false beside the items already appended.
        roster.complete = true;
    } catch (const std::exception &) {
        // A partial roster is used as read.
    }
    co_return roster;
}

QList<NameBookFriend> dskNameBookFriends(const QList<FriendInfo> &friends)
{
    QList<NameBookFriend> named;
    named.reserve(friends.size());
    for (const FriendInfo &person : friends)
        named.append({person.accid, person.remark, person.serverDisplayName, person.nickname, person.alias});
    return named;
}

} // namespace orvane
