#pragma once

#include "chat/chat_forward_target.h"
#include "chat/chat_message_menu.h"
#include "core/records/auth_records.h"
#include "core/api/conversation_api.h"
#include "core/records/conversation_summary.h"
#include "core/records/team_profile.h"
#include "friends/friend_screens.h"
#include "im/read/chat_read_provider.h"
#include "im/read/conversation_activity.h"
#include "im/send/message_merge.h"
#include "im/teams/team_exit_records.h"
#include "chat/photos/photo_grid_options.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AnnouncementSeenStore;
class ChatPageState;
class AppVisibility;
class ChatClearStore;
struct ChatRunServices;
class Clock;
class PersonNameBook;
class SensitiveLexicon;
class ChattingAccountSync;
class CoreClient;
class LiveLink;
class NetworkLink;
class NimMessageService;
class NimSession;
class NimUploader;
class ShowReadReceiptStore;
class ShowRecallNoticeStore;
class StickTopStore;
class StickerCatalog;
class TeamEventSource;
class TeamExitHub;
class TimerSource;

// What the builder of a chat page hands it. Everything here is borrowed.
struct ChatPageParams
{
    // The run's product-server client and offline flag, read whenever an operation runs.
    QPointer<LiveLink> link;
    SessionInfo session;
    ConversationSummary conversation;
    // When false the page never polls.
    bool poll = true;
    // Signs the IM SDK in; none where the program runs without one.
    std::shared_ptr<NimSession> nim;
    // How a full page (the forward-target picker) is pushed over the window, and the faces it
    // shows; none pushes it on the window's page stack and shows letters.
    FriendPagePush pushPage;
    QPointer<FriendFaces> friendFaces;
    std::shared_ptr<NimUploader> uploader;
    // The shared read model; when none the page makes and owns its own over the IM session.
    ChatReadProvider *reads = nullptr;
    std::shared_ptr<StickTopStore> stickTopStore;
    // Read marks reported to the host's conversation list.
    std::function<void(const ConversationActivity &)> onActivity;
    // Changes made in the conversation's settings: IM conversation id, muted, stick-top.
    std::function<void(const QString &, bool, bool)> onSessionFlags;
    // A server message id to reveal once after opening.
    std::optional<QString> focusMessageId;
    // Embedded in the desktop shell (no app bar of its own).
    bool desktop = false;
    // Opens a person card: account id, name, avatar address.
    std::function<void(const QString &, const QString &, const QString &)> onOpenPerson;
    // Opens the preview of a shared contact card (account id, name, avatar address); none:
    // the card opens as a person does.
    std::function<void(const QString &, const QString &, const QString &)> onOpenContactCard;
    bool desktopComposer = false;
    // The desktop composer's "常用话术": opens the common phrases over `anchor` for this page.
    // None: the composer shows no such tool.
    std::function<void(ChatPageState &page, QWidget *anchor)> openCommonPhrases;
};

// One page of a conversation's history, as the read model answers it.
using ChatPageReader = std::function<QCoro::Task<MessagesPage>(QString, ConversationSummary, MessagePageQuery)>;

// The process-wide services the page listens to and the timers it runs on. Null members
// take the program's own; tests hand in theirs.
struct ChatPageServices
{
    TimerSource *timers = nullptr;
    ChatClearStore *clearStore = nullptr;
    ShowRecallNoticeStore *recallNotices = nullptr;
    ShowReadReceiptStore *readReceipts = nullptr;
    StickerCatalog *stickers = nullptr;
    TeamExitHub *teamExits = nullptr;
    // The live team events of a team conversation; none: the IM session's, else no events.
    TeamEventSource *teamEvents = nullptr;
    // Reads a history page; none: the read model's listMessages.
    ChatPageReader readPage;
    // Tells the native host which conversation is open; none: the process-wide one.
    ChattingAccountSync *chatting = nullptr;
    // The IM SDK's revoke and modify streams; none: the IM session's, else no streams.
    NimMessageService *messageStreams = nullptr;
    // What "now" is for receipts and speaking windows; none: the system clock.
    const Clock *clock = nullptr;
    // Seen announcement hashes; none: the program's store.
    std::shared_ptr<AnnouncementSeenStore> announcementSeen;
    // Whether texts go straight through the IM SDK; none: the build's switch.
    std::optional<bool> directSend;
    // The sensitive-word list in force; none: the process's runtime (which also counts).
    std::function<std::shared_ptr<const SensitiveLexicon>()> sensitiveLexicon;
    // Stored names for mentions; none: the process's name book.
    const PersonNameBook *names = nullptr;
    // Whether the main window is in front of the user; none: the application's state alone.
    AppVisibility *foreground = nullptr;
    // The caches (and what else outlives a page) that every page of the run shares; none:
    // the page makes its own, which then goes with it.
    std::shared_ptr<ChatRunServices> run;
};

// The steps of the lifecycle and the poll that other concerns of the page (read marks,
// team gating, announcements, jumps, file bubbles) fill in. A step left empty is skipped.
struct ChatPageHooks
{
    std::function<QCoro::Task<void>()> syncReadState;
    std::function<QCoro::Task<void>()> markOpenedRead;
    std::function<void(bool force)> refreshOwnReceipts;
    std::function<void()> tryFocusTarget;
    std::function<void(const std::optional<TeamProfile> &)> scheduleAnnouncementPrompt;
    std::function<void()> recheckAnnouncement;
    std::function<void(TeamExitKind)> abandonOpenTeam;
    // Keeps notices for recalled messages that a rebuilt list no longer holds.
    std::function<void(const ChatHistory &)> retainDroppedRecalls;
    // File messages given back what this device remembers of them.
    std::function<ChatHistory(const ChatHistory &)> fillFileBubbles;
    // Files dropped on the window while this page is open, as full paths: the composer
    // plans them into its draft. Empty: drops are ignored.
    std::function<QCoro::Task<void>(QStringList paths)> acceptDrop;
    // What the controls of a message row run. Empty: the control does nothing yet.
    std::function<void(SharedChatMessage)> retryFailed;
    std::function<void(SharedChatMessage)> cancelUpload;
    std::function<void(SharedChatMessage)> openCard;
    std::function<void(SharedChatMessage)> openMessageMenu;
    // The dialogs of the message actions, which the view shows; tests answer them. An empty
    // one ends its action as if it were dismissed.
    // The action sheet of a message: the tapped row's result word; none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QList<ChatMenuRow>)> showActionMenu;
    // Asks before recalling another member's message (the body text given).
    std::function<QCoro::Task<bool>(QString)> confirmRecall;
    // The edit dialog prefilled with the body: the entered text; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QString)> editText;
    // The forward target picker without the open conversation's peer or team.
    std::function<QCoro::Task<std::optional<ChatForwardTarget>>(ChatForwardExclusion)> pickForwardTarget;
    // Starts multi-select with this message selected.
    std::function<void(ChatMessage)> enterSelect;
    // Gives the composer's input the focus (after "引用").
    std::function<void()> focusComposer;
    // The location road's dialogs, which the view shows; tests answer them.
    // Opens the "正在获取位置…" modal, which neither the user nor the back action closes; what it
    // answers closes it and may be called after the page has gone. Empty: none is shown.
    std::function<std::function<void()>()> showLocating;
    // The "chatLocationDenied" dialog with the locator's message. Empty: nothing is shown.
    std::function<QCoro::Task<void>(QString)> promptLocationSettings;
    // The "chatLocationConfirm" sheet: the location to send; none when cancelled. Empty: the
    // road ends as if cancelled.
    std::function<QCoro::Task<std::optional<ChatLocation>>(ChatLocation)> confirmLocation;
    // Completes once the page's window has painted what was just staged, at once when the page
    // is gone. Empty: there is no view to paint it.
    std::function<QCoro::Task<void>()> paintSoon;
    // The phone composer's view. Completes after the window's next frame, at once when the
    // page is gone. Empty: after one turn of the event loop.
    std::function<QCoro::Task<void>()> nextFrame;
    // How many logical pixels an on-screen keyboard covers at the bottom of the page. Empty: none.
    std::function<double()> keyboardCover;
    // Takes the keyboard focus from the composer's field.
    std::function<void()> unfocusComposer;
    // Pushes the photo grid: the picked photo ids in pick order (one in single selection),
    // empty when it closed without. Empty: no grid can be shown.
    std::function<QCoro::Task<QStringList>(PhotoGridOptions)> pickPhotos;
    // Where a picker that needs a page to stand on (the common phrases) opens.
    std::function<QWidget *()> pickerAnchor;
};

} // namespace orvane
