#pragma once

#include "core/records/auth_records.h"
#include "phone/moments/moment_create_state.h"
#include "phone/moments/moments_timeline_state.h"
#include "ui/theme/ovix_theme.h"

#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class Clock;
class CoreClient;
class MomentTileCache;
class NimSession;
class NimUploader;
class TimerSource;

// What the phone moments pages are built with; everything is borrowed from the signed-in home.
struct MomentsPageArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo account;
    std::shared_ptr<NimSession> imConnection; // handed on to the new-friends page only
    std::shared_ptr<NimUploader> uploader;
    OvixTheme theme;
    // Opens the new-friends page over `from`; without it the bar has no "好友" button.
    std::function<void(QWidget *from)> openFriends;
    // Picking, compression and upload keys of the compose page; the desktop file dialog and
    // the chat compressor when left empty.
    MomentCreateServices create;
    TimerSource *timers = nullptr;  // cooldowns; the system timers when none
    const Clock *clock = nullptr;   // time labels; the system clock when none
    MomentTileCache *tiles = nullptr; // the process's moment tiles when none
    // Clears the unread-comment badge once the feed has painted; the process badge when none.
    std::function<void()> markSeen;
};

// Pushes the moments feed of `scope` over the window of `from` ("朋友圈" of the social page:
// friends; of the me page: own).
void openPhoneMoments(QWidget *from, MomentsPageArgs args, MomentsTimelineScope scope);

} // namespace orvane
