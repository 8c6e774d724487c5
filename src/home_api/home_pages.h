#pragma once

#include "holds/access_hold.h"
#include "core/records/auth_records.h"
#include "notices/message_notify.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <functional>
#include <memory>

class QWidget;

namespace orvane {

struct FriendNotice;

class ChatReadProvider;
struct ChatRunServices;
class CoreClient;
class DataSourceController;
class HomeLink;
class NimSession;
class OpsNoticeReadStore;
class NimUploader;
class Clock;
class SoundServicePort;
class StickTopStore;

// What the sign-in window is built with. The calls stay safe after the home is gone (they
// then do nothing).
struct SignInPageArgs
{
    std::shared_ptr<CoreClient> core;
    // A session signed in (also after a registration); it becomes current and the signed-in
    // home follows. Fails when the session could not be saved.
    std::function<QCoro::Task<void>(SessionInfo)> loggedIn;
    // Called before loggedIn when the session came from a registration: the welcome follows.
    std::function<void()> registered;
    // The server answered with a ban or lock: the hold page replaces the sign-in window.
    std::function<void(AccessHold)> onAccessHold;
    DataSourceController *sources = nullptr;
    // False in the phone layout (desktop host off, or the legacy shell).
    bool desktopV2 = true;
};

// What the signed-in home is built with. `home` outlives the page; it announces a newer core
// client (coreClientChanged) and the offline flag (offlineChanged) for the page to follow.
struct LiveHomeArgs
{
    std::shared_ptr<CoreClient> core;
    SessionInfo session;
    std::function<QCoro::Task<void>()> onUnauthorized;
    std::function<QCoro::Task<void>()> logout;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    ChatReadProvider *reads = nullptr;
    std::shared_ptr<StickTopStore> stickTop;
    // What the chat pages of the run share and what outlives them; none: each page its own.
    std::shared_ptr<ChatRunServices> chat;
    bool offline = false;
    HomeLink *home = nullptr;
    bool desktopV2 = true;
    // The approval of a scanned web sign-in code, over the page stack of `from`; none leaves
    // those codes without an action.
    std::function<QCoro::Task<void>(QWidget *from, QString qrId)> approveWebLogin;
};

// What opening the chat of a tapped message notification is given.
struct MessageChatArgs
{
    QWidget *window = nullptr; // the view fills it in
    std::shared_ptr<CoreClient> core;
    std::shared_ptr<NimSession> nim;
    bool offline = false;
    ChatReadProvider *reads = nullptr;
    SessionInfo session;
    std::shared_ptr<StickTopStore> stickTop;
    MessageNotifyTarget target;
    std::shared_ptr<NimUploader> uploader;
};

enum class MessageChatOutcome {
    Opened,
    Unauthorized, // the server refused the session: the home signs out
};

// Opens the chat (on the window's page stack) and completes once it is open.
using MessageChatOpener = std::function<QCoro::Task<MessageChatOutcome>(MessageChatArgs)>;

// What a page opened for a tapped friend notice is built with.
struct FriendPageArgs
{
    QWidget *window = nullptr; // the view fills it in
    std::shared_ptr<CoreClient> core;
    SessionInfo session;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
};

// Pushes the incoming friend-requests page.
using FriendRequestsOpener = std::function<void(FriendPageArgs)>;
// Pushes the profile page of a friend with this account id.
using FriendProfileOpener = std::function<void(FriendPageArgs, QString accid)>;

// Where the sign-in window and the signed-in home come from: the screens that build them
// plug in here. A factory gives a new widget that the home then owns.
struct HomePages
{
    std::function<QWidget *(const SignInPageArgs &)> signIn;
    std::function<QWidget *(const LiveHomeArgs &)> live;
    // The chat page's opening of a tapped message notification; the home's option wins.
    MessageChatOpener openMessageChat;
    // The friends pages a tapped friend notice opens; the home's options win.
    FriendRequestsOpener openFriendRequests;
    FriendProfileOpener openFriendProfile;
    // The legacy desktop shell's pages that other screens provide: the sign-in page in its
    // desktop card, and the me pane (built into `parent`). None: the shared sign-in window, and
    // the shell's own placeholder form.

    // The message and friend sounds of the faces the home itself builds (phone, legacy); the
    // process's sound service when none.
    SoundServicePort *sounds = nullptr;
    // The clock the phone list's polls and mute stamps age on: one that only moves forward;
    // the process's monotonic clock when none.
    const Clock *phoneMonotonic = nullptr;
    // Raises one system notification; a click on it hands `tap` back to the program (a message
    // notification's conversation, a friend notice's kind and person). None shows nothing.
    std::function<void(QString title, QString body, QVariantMap tap)> notify;
    // The operator notices' read store of the engine's storage; the program's storage when none.
    std::function<std::shared_ptr<OpsNoticeReadStore>()> opsNoticeStore;
};

} // namespace orvane
