#pragma once

#include "chat/chat_clear_history.h"
#include "core/records/auth_records.h"
#include "friends/friend_screens.h"
#include "ui/theme/ovix_theme.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace orvane {

class AppVisibility;
class ChatReadProvider;
class Clock;
class CoreClient;
class FriendFaces;
class LiveLink;
class NimSession;
class NimUploader;
class StickTopStore;
class TimerSource;
struct ChatRunServices;

// What every chat page of a signed-in run is handed, whichever face opens it. Everything is
// borrowed from the home; the link is read whenever a page acts, never copied.
struct ChatPageKit
{
    SessionInfo session;
    QPointer<LiveLink> link;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    QPointer<ChatReadProvider> reads;
    std::shared_ptr<StickTopStore> stickTop;
    std::shared_ptr<ChatRunServices> run;
    // Whether the main window is in front of the user: nothing is marked read behind it.
    QPointer<AppVisibility> foreground;
    // People's and teams' pictures.
    QPointer<FriendFaces> faces;
    TimerSource *timers = nullptr;
    const Clock *clock = nullptr;
    // How a full page (a profile, a picker) goes over the window; none: the window's stack.
    FriendPagePush push;
    OvixTheme theme = ovixSnowTheme();
    // What a history clear reaches beyond its arguments; none: this device only.
    std::function<ChatClearServices()> clearServices;
};

// The friends screens of the kit's session, pictures and page pushing, without a chat opener.
FriendScreens friendScreensOfKit(const ChatPageKit &kit);

// The product-server client the kit's link holds now; none once the link is gone.
std::shared_ptr<CoreClient> kitClient(const ChatPageKit &kit);
bool kitOffline(const ChatPageKit &kit);

} // namespace orvane
