/*
 * Opens the friend pages of the desktop shell as framed pages over a window: the blocklist, the
 * received requests and a friend's profile. The notice entry points first look in the window for a
 * live home of the same account and borrow its request cursor and profile opener. Without such a
 * home the requests page falls back to plain session screens, while the profile is not opened.
 */
#include "desktop/live/dsk_live_friend_pages.h"

#include "desktop/live/dsk_friend_requests.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_live_profile.h"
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

namespace {

// The live home page of the session in `window`; none when the window shows another.
DskLiveHomePage *dskLivePageOf(QWidget *window, const SessionInfo &session)
{
    // The page is no QObject class of its own: found by its key, then by its type.
    for (QWidget *found : window->findChildren<QWidget *>(QStringLiteral("dsk-live-home"))) {
        auto *page = dynamic_cast<DskLiveHomePage *>(found);
        // The account is compared as well as the type, so a notice for account A does not open
        // over a home signed in as B.
        if (page && page->home().args().session.accid == session.accid)
            return page;
    }
    return nullptr;
}

} // namespace

void dskOpenNoticedFriendRequests(QWidget *window, std::shared_ptr<CoreClient> core, SessionInfo session)
{
    if (!window || !core)
        return;
    DskLiveHomePage *live = dskLivePageOf(window, session);
    // With no live home there is no cursor to mark and no profile opener to pass on, so the page
    // gets neither links nor openPerson.
    if (!live) {
        dskPushFramedPage(window, new FriendsPage(dskFriendScreens(std::move(core), std::move(session))),
                          QStringLiteral("friendRequests"));
        return;
    }
    // The live home page is the anchor for both the requests page and the profiles opened from it.
    dskOpenFriendRequestsPage(live, std::move(core), std::move(session), &live->friendRequests(),
                              dskProfileOpener(live, live->profileOpener()));
}

void dskOpenNoticedFriendProfile(QWidget *window, SessionInfo session, QString accid)
{
    // A null window is sorted out here because dskLivePageOf() uses its window unchecked.
    DskLiveHomePage *live = window ? dskLivePageOf(window, session) : nullptr;
    const QString peer = accid.trimmed();
    if (!live || peer.isEmpty())
        return;
    // The notice supplies just the account id, so the rest of the record keeps its defaults; the
    // friend flag is set because an accepted request made the two friends.
    FriendInfo person;
    person.accid = peer;
    FriendOpening opening(std::move(person));
    opening.initiallyFriend = true;
    live->profileOpener()(live, std::move(opening));
}

} // namespace orvane
