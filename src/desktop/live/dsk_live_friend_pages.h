#pragma once

#include "core/records/auth_records.h"
#include "friends/friend_screens.h"
#include "desktop/shell/dsk_boards_people.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class DskFriendRequests;
class NimUserService;

// Pushes the blocklist page over the window of `from` for the session; it follows the IM
// service's block-list events when there are any.
void dskOpenBlocklist(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session,
                      QPointer<NimUserService> events);

// Pushes the received friend requests page over the window of `from`. The pending requests it
// shows count as seen on the live home's read cursor (the contact list's count), and a tapped
// request opens its sender through openPerson.
void dskOpenFriendRequestsPage(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session,
                               QPointer<DskFriendRequests> requests,
                               std::function<void(const FriendOpening &opening)> openPerson);

// A tapped friend notice's requests page, pushed over `window`. When the window shows the live
// home of the same account, the page is opened as that home opens it (its read cursor, a
// tapped sender's profile over it); otherwise with the session's own screens.
void dskOpenNoticedFriendRequests(QWidget *window, std::shared_ptr<CoreClient> core, SessionInfo session);

// A tapped acceptance notice: the profile of the friend `accid`, pushed over `window` as the
// live home of the same account opens profiles. Nothing opens without that home or an account.
void dskOpenNoticedFriendProfile(QWidget *window, SessionInfo session, QString accid);

} // namespace orvane
