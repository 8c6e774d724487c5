#pragma once

#include "core/records/auth_records.h"
#include "desktop/shell/dsk_boards.h"
#include "friends/friend_screens.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// The person a found account opens as: the account, the shown name, the face and the e-mail
// as the account line.
DskPerson dskFoundPerson(const FriendOpening &found, const std::function<std::optional<QString>(
                                                         const std::optional<QString> &path)> &face);

// The friends screens over the session whose people open through `openPerson` (none open
// without it) as the desktop persons `toPerson` makes of them.
FriendScreens dskFriendScreensOpening(std::shared_ptr<CoreClient> core, SessionInfo session,
                                      std::function<void(const DskPerson &person)> openPerson,
                                      std::function<DskPerson(const FriendOpening &opening)> toPerson);

// Pushes the add-friend page over the window of `from` for the session; a found person and a
// joined team go to the openers. `face` makes an avatar path an address.
void dskOpenAddFriend(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session, DskAddFriendOpeners openers,
                      std::function<std::optional<QString>(const std::optional<QString> &path)> face);

} // namespace orvane
