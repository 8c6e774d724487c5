#pragma once

#include "app/home/signed_in_services.h"

namespace orvane {

class DskLiveHomePage;
class HomeShell;
class WindowsLiveHomePage;

// What each face of the signed-in window gives the home's services.

// The desktop shell: its page's own cues and the openers of its messages pane and person cards.
SignedInFace desktopSignedInFace(DskLiveHomePage *page, MessageChatOpener openChat,
                                 FriendRequestsOpener openRequests, FriendProfileOpener openProfile);

// The phone layout: its list rings itself; taps push pages over the window with its screens.
SignedInFace phoneSignedInFace(HomeShell *shell, FriendScreens screens);

// The legacy window: a tapped conversation is selected in its list and opened on its stage.
SignedInFace legacySignedInFace(WindowsLiveHomePage *page);

} // namespace orvane
