#pragma once

#include "friends/friend_screens.h"

#include <functional>

class QWidget;

namespace orvane {

class DskLiveHome;

// Pushes "新动态" framed over the window of `from` with the live home's session: decisions go
// to the IM service first when it is signed in, the history is the home's ledger and the count
// its badge. Nothing happens without a mounted, online home.
void dskOpenTeamNews(QWidget *from, DskLiveHome *home, std::function<void(QWidget *, FriendOpening)> openPerson);

} // namespace orvane
