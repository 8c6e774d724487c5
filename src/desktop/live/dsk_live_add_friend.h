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

// The screens with the add-friend page's radar row and own QR card wired to their pages.
FriendScreens dskWithAddFriendEntries(FriendScreens screens);

// Pushes the add-friend page over the window of `from` for the session; a joined team goes to
// the openers, a found person to openPerson.
void dskOpenAddFriend(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session, DskAddFriendOpeners openers,
                      std::function<void(const FriendOpening &opening)> openPerson,
                      std::function<void(QWidget *from, const QString &teamId)> openTeamLookup = {});

} // namespace orvane
