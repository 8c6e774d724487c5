#pragma once

#include "friends/friend_screens.h"
#include "people/friend_profile_inputs.h"

#include <QString>
#include <QWidget>

namespace orvane {

class DskDesktopShellView;
class DskLiveHome;

// Pushes the profile of a person framed over the window of `from`, with the live home's
// session, IM session, read model and history clear. "发送消息" hands the opened conversation
// to `openInPane` (the messages pane shows it) rather than pushing a second chat page.
void dskOpenFriendProfile(QWidget *from, DskLiveHome *home, FriendOpening opening, FriendProfileOpenChat openInPane,
                          QString sourceTeamId = {});

// The profile opener of the live shell: profiles framed over the window, "发送消息" into the
// messages pane of the shell `shell` gives (which may be made after the opener).
std::function<void(QWidget *from, FriendOpening opening)> dskLiveProfileOpener(
    DskLiveHome *home, std::function<DskDesktopShellView *()> shell);

// Shows the conversation in the messages pane of `shell`, listing it first when it is new; the
// pages over the shell go.
void dskOpenInPane(DskLiveHome *home, DskDesktopShellView *shell, const ConversationSummary &conversation);

// The same as a person opener of the friends screens pushed over `from`'s window.
std::function<void(const FriendOpening &opening)> dskProfileOpener(QWidget *from,
                                                                   std::function<void(QWidget *, FriendOpening)> open);

} // namespace orvane
