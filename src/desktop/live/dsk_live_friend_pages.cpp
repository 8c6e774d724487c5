#include "desktop/live/dsk_live_friend_pages.h"

#include "desktop/live/dsk_friend_requests.h"
#include "desktop/shell/dsk_framed_page.h"
#include "friends/blocklist_page.h"
#include "friends/friends_page.h"
#include "imsdk/nim_user_service.h"

namespace orvane {

void dskOpenBlocklist(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session,
                      QPointer<NimUserService> events)
{
    if (!from || !core)
        return;
    auto *page = new BlocklistPage(dskFriendScreens(std::move(core), std::move(session)), std::move(events));
    dskPushFramedPage(from, page, QStringLiteral("blocklist"));
}

void dskOpenFriendRequestsPage(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session,
                               QPointer<DskFriendRequests> requests,
                               std::function<void(const FriendOpening &opening)> openPerson)
{
    if (!from || !core)
        return;
    FriendScreens screens = dskFriendScreens(std::move(core), std::move(session));
    screens.openPerson = std::move(openPerson);
    FriendsPageLinks links;
    // The desktop counts unseen requests on the live home's own cursor, not on the phone's badge.
    links.markRead = [requests](const QList<qint64> &pendingIds) {
        if (requests)
            requests->markFriendIdsRead(pendingIds);
    };
    dskPushFramedPage(from, new FriendsPage(std::move(screens), std::move(links)), QStringLiteral("friendRequests"));
}

} // namespace orvane
