#include "desktop/live/dsk_live_friend_pages.h"

#include "desktop/live/dsk_friend_requests.h"
#include "desktop/live/dsk_live_add_friend.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/shell/dsk_shell_cards.h"
#include "desktop/shell/dsk_shell_state.h"
#include "desktop/shell/dsk_shell_view.h"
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
                               std::function<void(const DskPerson &person)> openPerson,
                               std::function<std::optional<QString>(const std::optional<QString> &path)> face)
{
    if (!from || !core)
        return;
    FriendScreens screens =
        dskFriendScreensOpening(std::move(core), std::move(session), std::move(openPerson),
                                [face](const FriendOpening &sender) { return dskFoundPerson(sender, face); });
    FriendsPageLinks links;
    // The desktop counts unseen requests on the live home's own cursor, not on the phone's badge.
    links.markRead = [requests](const QList<qint64> &pendingIds) {
        if (requests)
            requests->markFriendIdsRead(pendingIds);
    };
    dskPushFramedPage(from, new FriendsPage(std::move(screens), std::move(links)), QStringLiteral("friendRequests"));
}

void dskOpenNoticedFriendRequests(QWidget *window, std::shared_ptr<CoreClient> core, SessionInfo session)
{
    if (!window || !core)
        return;
    DskLiveHomePage *live = nullptr;
    // The page is no QObject class of its own: found by its key, then by its type.
    for (QWidget *found : window->findChildren<QWidget *>(QStringLiteral("dsk-live-home"))) {
        auto *page = dynamic_cast<DskLiveHomePage *>(found);
        if (page && page->home().args().session.accid == session.accid)
            live = page;
    }
    if (!live) {
        dskPushFramedPage(window, new FriendsPage(dskFriendScreens(std::move(core), std::move(session))),
                          QStringLiteral("friendRequests"));
        return;
    }
    const QPointer<DskLiveHomePage> page(live);
    auto openPerson = [page](const DskPerson &person) {
        if (!page)
            return;
        // The sender shows on the stage: the pages over the shell go so that it shows.
        dskCloseFramedPagesAbove(&page->shell());
        page->shell().state().cards().presentStagePerson(person);
    };
    auto face = [page](const std::optional<QString> &path) { return page ? page->home().face(path) : path; };
    dskOpenFriendRequestsPage(live, std::move(core), std::move(session), &live->friendRequests(),
                              std::move(openPerson), std::move(face));
}

} // namespace orvane
