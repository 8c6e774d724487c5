#pragma once

#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace orvane {

class DskDesktopShellView;
class DskLiveHome;

// Pushes the full profile of the team framed over the window of `from` with the live home's
// session, and gives the result it closes with (teamProfileExitOf reads it). The team's chat
// settings show when it is the open conversation's team; "发送消息" selects its conversation in
// the messages pane of `shell`; a member opens through `openPerson`.
QCoro::Task<QVariant> dskOpenTeamProfile(QWidget *from, DskLiveHome *home, QString teamId,
                                         std::function<DskDesktopShellView *()> shell,
                                         std::function<void(QWidget *, FriendOpening)> openPerson);

// Pushes the team's management console the same way; completes when it is closed.
QCoro::Task<void> dskOpenTeamConsole(QWidget *from, DskLiveHome *home, QString teamId,
                                     std::function<DskDesktopShellView *()> shell,
                                     std::function<void(QWidget *, FriendOpening)> openPerson);

// The result of a profile that could not open (its host is gone).
QCoro::Task<QVariant> dskNoTeamProfile();

} // namespace orvane
