#pragma once

#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "im/read/conversation_activity.h"
#include "notices/notify_switches.h"

#include "chat/chat_clear_history.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

struct ChatRunServices;

class AppVisibility;
class ChatReadProvider;
class FriendFaces;
class LiveLink;
class Clock;
class CoreClient;
class HiddenConversationController;
class NimSession;
class NimUploader;
class PersonNameBook;
class SoundServicePort;
class StaleTeamConversationController;
class StaleTeamPurgeSchedule;
class StickTopStore;
class TeamEventSource;
class TeamExitHub;
class TeamExitLog;
class TimerSource;
class UnreadHoldStore;
class ChatAlertStore;
class ConvCloudDeleteQueue;

// What the home shell builds the conversation list with. Everything is borrowed: the read
// model, the stores and the controllers belong to the home.
struct InboxPageArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo account;
    // The home's sign-out after an unauthorised reply.
    std::function<QCoro::Task<void>()> onUnauthorized;
    // The unread totals of the rows shown: unmuted, muted.
    std::function<void(int unmuted, int muted)> onUnreadSplit;
    // The chats or the hidden-chats face is in front: the list polls only then.
    bool active = true;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    ChatReadProvider *reads = nullptr;
    bool offline = false;
    std::shared_ptr<StickTopStore> stickTop;
    std::shared_ptr<UnreadHoldStore> unreadHolds;
    HiddenConversationController *hidden = nullptr;
    StaleTeamConversationController *staleTeams = nullptr;
    // How long team rows may wait for a table that can tell left teams from joined ones.
    std::chrono::milliseconds teamGateWait{15'000};
    std::function<void()> onOpenSearch;
    std::function<void()> onOpenHidden;
    SoundServicePort *sounds = nullptr;
    // What the chat pages of the run share (caches, drafts, sends that outlive a page, the
    // photo library and the phrase book); none: each chat page its own.
    std::shared_ptr<ChatRunServices> chat;
    // What the chats opened from the phone home follow and show besides: the run's link (its
    // client and offline flag, read whenever a chat acts), pictures, the window's foreground,
    // and what a history clear reaches.
    QPointer<LiveLink> link;
    QPointer<FriendFaces> faces;
    QPointer<AppVisibility> foreground;
    std::function<ChatClearServices()> clearServices;
};

// The process-wide objects and the time the list runs on; null members take the program's own.
struct InboxServices
{
    // Polls and the hidden-mute stamps age on this clock: it must only move forward.
    const Clock *monotonic = nullptr;
    TimerSource *timers = nullptr;
    TeamExitLog *exitLog = nullptr;
    TeamExitHub *exitHub = nullptr;
    // The live team events; none: the list hears none.
    TeamEventSource *teamEvents = nullptr;
    PersonNameBook *names = nullptr;
    StaleTeamPurgeSchedule *purges = nullptr;
    ChatAlertStore *alerts = nullptr;
    // The notification switches ("通知响铃", "免打扰") every sound and notice asks first.
    NotifySwitches switches;
    // The cloud-delete queue in force; the home's published one when none.
    std::function<std::shared_ptr<ConvCloudDeleteQueue>()> cloudDeletes;
};

// What the list asks of its screen: the sheets and pages it opens and the short notes it shows.
// Each may be left empty: the step then ends as if dismissed.
struct InboxScreen
{
    // The list is the window's top page (no other page covers it).
    std::function<bool()> onTop;
    // A short note at the bottom of the page for 4 s; `replace` hides the one shown first.
    std::function<void(QString text)> snack;
    // The row's action sheet: "stick", "mute", "hide", "delete", "cancel"; none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(ConversationSummary row)> showActions;
    // The delete confirmation with its body text: true only for "删除".
    std::function<QCoro::Task<bool>(QString body)> confirmDelete;
    // Opens the chat page for the row and completes when it is left; the page reports its
    // reads and its settings' flag changes through the two calls.
    std::function<QCoro::Task<void>(ConversationSummary row, std::function<void(ConversationActivity)> onActivity,
                                    std::function<void(QString nimId, bool muted, bool stickTop)> onSessionFlags)>
        openChat;
    // Opens the friend profile of a one-to-one row.
    std::function<void(ConversationSummary row)> openProfile;
    // Completes once the screen has painted what was just changed.
    std::function<QCoro::Task<void>()> nextFrame;
};

} // namespace orvane
