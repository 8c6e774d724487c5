#pragma once

#include "core/base/app_lifecycle.h"
#include "chat/chat_message_menu.h"
#include "chat/rows/chat_display_slots.h"
#include "chat/rows/chat_row_item.h"
#include "chat/composer/win_composer_draft.h"
#include "chat/screens/chat_draft_ports.h"
#include "chat/screens/chat_page_params.h"
#include "chat/screens/chat_media_copies.h"
#include "core/records/chat_quote.h"
#include "core/records/profile_records.h"
#include "core/records/team_side_records.h"
#include "im/send/message_merge.h"
#include "im/send/message_ops_rules.h"
#include "im/session/chatting_account.h"
#include "media/files/file_bubble_memory.h"
#include "media/files/picked_local_file.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AnnouncementSeenStore;
class ChatAudioPlayback;
class SensitiveLexicon;
class FileDialogPort;
namespace media {
class ChatFileCache;
class ChatImageCache;
struct CompressedImage;
struct VoiceResult;
class HostChannel;
} // namespace media
class ChatMessageListModel;
class ChatMediaLane;
class ChatOutbox;
class PhotoLibrary;
class ChattingRouteHold;
class TeamRoamLoader;
class Timer;
struct NimMessage;
struct NimMessageRefer;
struct NimMessageRevokeNotification;
struct TeamRefresh;
struct ChatWriteGate;

// The state of one open conversation: it loads the first history page, pages older ones,
// reloads when the read model changes, polls for newer messages while the application is
// in the foreground, and drops every result that arrives after it was disposed. No widgets:
// the page view renders it and forwards input.
class ChatPageState : public QObject
{
    Q_OBJECT
public:
    // The period of the live poll.
    static constexpr int kPollPeriodMs = 1500;
    // Within this many pixels of the newest end the list follows new messages.
    static constexpr double kFollowSlackPx = 32;
    // The pins of a team conversation are read again on every this-many-th poll pass.
    static constexpr int kPinPassEvery = 7;

    explicit ChatPageState(ChatPageParams params, ChatPageServices services = {}, QObject *parent = nullptr);
    ~ChatPageState() override;

    // Wires the page to its services and starts the first load.
    void initState();
    // Unwires everything; later results are dropped. Also run by the destructor.
    void dispose();
    void didChangeAppLifecycleState(AppLifecycleState state);

    // The first load again (the error view's retry).
    void retry();
    // The list reached its oldest end.
    void onScrolledToOldest();
    // Where the list stands: pixels from the newest end; none before it has a position.
    void setScrollOffset(std::optional<double> offsetFromNewest);

    ChatPageHooks &hooks() { return hooks_; }
    const ChatPageParams &params() const { return params_; }
    ChatMessageListModel *model() const { return model_; }

    const ChatHistory &messages() const { return messages_; }
    bool loading() const { return loading_; }
    // The first load (or its retry) still runs its follow-ups: the first read mark, the pins,
    // the start of the poll.
    bool settling() const { return settling_; }
    bool loadingOlder() const { return loadingOlder_; }
    bool hasMore() const { return hasMore_; }
    const std::optional<QString> &error() const { return error_; }
    bool nimDegraded() const { return nimDegraded_; }
    const QString &teamHint() const { return teamHint_; }
    const std::optional<QString> &nimId() const { return nimId_; }
    bool polling() const { return poll_ != nullptr; }
    // A poll pass is running.
    bool pulling() const { return pulling_; }
    bool mounted() const { return !disposed_; }
    const std::optional<ProfileInfo> &me() const { return me_; }
    const std::optional<TeamProfile> &team() const { return team_; }
    const QList<TeamPinnedItem> &pins() const { return pins_; }
    const QList<StickerItem> &stickers() const { return stickers_; }
    // What every page of the run shares (caches, sticker pictures); none for a bare state.
    const std::shared_ptr<ChatRunServices> &run() const { return services_.run; }
    bool showReceipts() const { return showReceipts_; }
    bool showRecallNotices() const { return showRecallNotices_; }
    bool isTeam() const;
    // The type of the IM conversation id when it parses; else 2 for a team, 1 otherwise.
    int conversationTypeCode() const;
    // Whether the list sits within the follow slack of the newest end (or has no position).
    bool pinnedToLatest() const;
    // The conversation on screen, for the native host; none when it names nobody usable.
    std::optional<ChattingWatch> currentChattingWatch() const;
    ChattingRouteHold &chattingHold() const { return *chattingHold_; }
    // Recall lines are kept and shown: a one-to-one chat with the switch on.
    bool recallNoticeOn() const;
    const QSet<QString> &recalledQuotes() const { return recalledQuotes_; }

    // The rows of the message list, from the hint line down to the newest message
    // (chat_page_rows.cpp).
    QList<SharedChatRow> rowItems() const;
    // A click on a control of a row.
    void activateRow(const SharedChatRow &row, ChatRowControl control);
    // Brings the quoted message into view and flashes it; loads one older page when needed.
    QCoro::Task<void> jumpToQuote(ChatQuote quote);
    bool quoteRecalled(const ChatQuote &quote) const;
    // The reply being written: the menu's "引用" sets it, the quote bar's close button and a
    // sent message clear it (chat_page_quote.cpp).
    const std::optional<ChatQuote> &pendingQuote() const { return quote_; }
    void quoteMessage(const ChatMessage &message);
    void clearQuote();
    // The quote bar stands above the composer while a reply is pending and may be sent.
    bool quoteBarShown() const;
    // The sender label of a new quote.
    QString quoteNameOf(const ChatMessage &message) const;
    // A recalled message stays recalled for every block that quotes it, also after it leaves the list.
    void noteRecalledForQuote(const ChatMessage &message);
    // Reveals the page's focus message once, after the first load.
    void tryFocusTarget();
    const QString &flashClientId() const { return flashClientId_; }
    const QList<ChatRecallLine> &recallLines() const { return recallLines_; }

    // Read marks and receipts (chat_page_reads.cpp).
    // The page's route is on top (or it has none) and the application is in the foreground.
    bool mayMarkReadNow() const;
    // Marks the conversation read when the read cursor moved; else refreshes own receipts.
    QCoro::Task<void> syncReadState();
    // The same with every failure swallowed.
    QCoro::Task<void> markOpenedRead();
    // Receipts of the own recent messages, at most every 2 s unless forced.
    QCoro::Task<void> refreshOwnReceipts(bool force = false);
    const std::optional<qint64> &coreCid() const { return coreCid_; }

    // Team gating, header and announcements (chat_page_team.cpp).
    TeamLockState teamLock() const;
    std::optional<Instant> teamFrozenUntil() const;
    // The snack that says why sending is blocked.
    void showTeamLockedHint();
    // Whether a reloaded team leaves everything that decides sending as it was.
    static bool teamGateUnchanged(const std::optional<TeamProfile> &old, const TeamProfile &fresh);
    bool showTeamWindowHint() const;
    // Leaves a team the user lost: once per page, which then stays empty.
    void abandonOpenTeam(TeamExitKind kind);
    bool abandoning() const { return abandoning_; }
    QString title() const;
    // A one-to-one chat with an official customer-service account.
    bool peerIsOfficial() const;
    // A deleted team has no settings action.
    bool settingsAvailable() const;
    void openChatSettings();
    // The team card closed: with an exit the page leaves the team, else the team is read again.
    void teamCardClosed(std::optional<TeamExitKind> exit);
    // On every return to the foreground.
    QCoro::Task<void> recheckAnnouncement();
    // The announcement dialog closed, in whatever way.
    void announcementClosed(const QString &teamId, const QString &hash);
    const std::optional<QString> &promptedAnnouncement() const { return promptedAnnouncement_; }

    // Write gate (chat_write_gate.cpp).
    ChatWriteGate writeGate() const;
    QString selfTeamRole() const;
    bool selfChatBanned() const;
    bool muteAllBlocked() const;
    bool muteBlocked() const;
    bool teamWriteBlocked() const;
    bool speakWindowBlocked() const;
    bool outgoingBlocked() const;
    QString muteNotice() const;
    std::optional<QString> speakWindowNotice() const;
    bool sendHeld() const;
    // The product-server client and the offline flag of the run, read from its link whenever an
    // operation runs; the last client seen once the link is gone.
    std::shared_ptr<CoreClient> client() const;
    bool offline() const;

    // The send road (chat_page_send.cpp).
    // The composer's text as the page knows it: the composer sets it as the user types, and
    // follows inputChanged when the page empties or refills it.
    const QString &input() const { return input_; }
    void setInput(const QString &text);
    bool hasInput() const;
    bool sending() const { return sending_; }
    // Sends the composer's text with its quote, or a given text (a retry: with its quote and
    // client id; a common phrase: with a new id). Refusals and failures end in a snack or a
    // failed bubble; it never fails. True when the message went out, so that a caller decides
    // from the outcome and not from what the composer holds meanwhile.
    QCoro::Task<bool> send(std::optional<QString> retryText = std::nullopt,
                           std::optional<ChatQuote> retryQuote = std::nullopt,
                           std::optional<QString> reuseId = std::nullopt);
    // "c", the UTC time in microseconds and six random digits.
    static QString newClientId();
    bool wantsP2pSdk(const QString &kind) const;

    // Desktop composer and draft (chat_page_draft.cpp).
    const QList<WinComposerImage> &draftImages() const { return draftImages_; }
    const QList<WinComposerFile> &draftFiles() const { return draftFiles_; }
    // From the start of a desktop send until its text has ended and its attachments have started.
    bool desktopSending() const { return desktopSending_; }
    // The emoji panel (the popover on the desktop) is open.
    bool emojiOpen() const { return emojiOpen_; }
    // Draft sends started and not ended yet.
    int draftSendsRunning() const { return draftSendsRunning_; }
    void setDraftPorts(ChatDraftPorts ports);
    // Picked and pasted images join the draft while it holds fewer than 9; a snack tells what did not.
    void addDraftImages(const QList<WinComposerImage> &images);
    void removeDraftImage(const QString &id);
    void removeDraftFile(const QString &id);
    // Drops what the composer holds for this conversation: its text, the pending quote, the
    // draft images and files (a page that lost its team never sends them).
    void discardComposerDraft();
    // Files dropped on the window join the draft under its limits; nothing is sent yet.
    QCoro::Task<void> acceptDrop(QStringList paths);
    // The composer's send: the text first, through the send road, then every draft attachment
    // as a message of its own, at most three at a time. `composing`: an input-method
    // composition runs in the field. Refusals end in a snack; fails only where something
    // unexpected did.
    QCoro::Task<void> sendFromDesktop(bool composing = false);
    // The image tool: the chosen images wait in the draft.
    QCoro::Task<void> pickDesktopImages();
    // The file tool: the chosen files go at once, one after the other.
    QCoro::Task<void> pickDesktopFiles();
    void toggleEmojiPanel();
    void closeEmojiPopover();
    // A click in the text field closes the panels.
    void onComposerFieldTap();
    QCoro::Task<void> ensureStickers();
    QCoro::Task<void> sendSticker(StickerItem sticker);
    // Drops on the window reach the draft; the desktop composer area does it once when it is built.
    void wireDraftHooks();

    // The phone composer (chat_page_phone.cpp): its mode and panels, and the attach actions.
    bool voiceMode() const { return voiceMode_; }
    bool attachOpen() const { return attachOpen_; }
    // Into voice mode (the emoji panel closes, the field loses the focus) and back to the
    // keyboard (the field gets the focus after the next frame).
    void toggleVoiceMode();
    // Closes an open attach panel; else closes the emoji panel and opens the attach panel once
    // an on-screen keyboard has gone.
    void toggleAttachPanel();
    QCoro::Task<void> openAttachAfterKeyboard();
    // An attach cell's tap: the panel closes, then the action starts on its own.
    void runAttach(std::function<void()> action);
    // "常用话术": the picker over the page; the chosen phrase goes as a message of its own.
    void openCommonPhrases();
    // "相册" (several photos, compressed) and "原图" (one photo as it is) from the photo grid.
    QCoro::Task<void> pickAndSendImage(bool original);
    QCoro::Task<void> sendOnePickedImage(std::shared_ptr<PhotoLibrary> library, QString photoId, bool original);
    // The hold-to-talk control put the recognised text into the composer: back to the keyboard.
    void onHoldToTalkTranscribed(const QString &text);
    // The run's photo library; none for a bare page.
    std::shared_ptr<PhotoLibrary> photoLibrary() const;
    static const QString kHeldSendText;

private:
    // A composer action the page cannot take (gone, or the write gate closed: the team hint shows).
    bool refusedByWriteGate();
    std::shared_ptr<FileDialogPort> draftDialogs() const;
    QCoro::Task<void> sendDraftAttachments(QList<WinComposerFile> files, QList<WinComposerImage> images);
    // The attachments of a desktop send whose page went while its text was out.
    static QCoro::Task<void> sendAttachmentsAway(QPointer<ChatMediaLane> lane, ChatDraftPorts ports,
                                                 QList<WinComposerFile> files, QList<WinComposerImage> images);
    static QCoro::Task<QByteArray> bytesForDraftImage(WinComposerImage image);
    static QCoro::Task<void> runDraftImage(QPointer<ChatPageState> self, QPointer<ChatMediaLane> lane,
                                           ChatDraftPorts ports, WinComposerImage image);
    static QCoro::Task<void> runDraftFile(QPointer<ChatPageState> self, QPointer<ChatMediaLane> lane,
                                          ChatDraftPorts ports, WinComposerFile file);
    // The composer's text, quote and attachments outlive the page in the run's draft store.
    void restoreDraft();
    void keepDraft();
    QList<WinComposerImage> draftImages_;
    QList<WinComposerFile> draftFiles_;
    ChatDraftPorts draftPorts_;
    int draftSendsRunning_ = 0;

public:
    // Pinned messages (chat_page_pins.cpp).
    bool canPinMessages() const;
    std::optional<TeamPinnedItem> pinItemOf(const ChatMessage &message) const;
    // Team chats with pins show the pin bar, unless the team is gone.
    bool pinBarShown() const;
    QCoro::Task<void> pinMessage(ChatMessage message);
    QCoro::Task<void> unpinMessage(qint64 messageId);
    // Highlights the pinned message, fetching it when it lies before the loaded history.
    QCoro::Task<void> jumpToPin(TeamPinnedItem pin);
    // The id of the message last jumped to from a pin; its row keeps a highlight.
    const std::optional<qint64> &pinHighlight() const { return pinHighlight_; }

    // Multi-select (chat_page_select.cpp).
    bool selecting() const { return selecting_; }
    const QSet<QString> &selectedKeys() const { return selected_; }
    bool batchBusy() const { return batchBusy_; }
    // The picked messages still listed, earliest first.
    ChatHistory picked() const;
    // Every selectable listed message is picked ("全不选"); false when none is selectable.
    bool allSelected() const;
    bool anySelectable() const;
    // Owners and managers of a team that may still be written to recall a batch.
    bool batchRecallOffered() const;
    // Starts selecting with this message picked; the composer loses its focus first.
    void enterSelect(const ChatMessage &message);
    void toggleSelect(const ChatMessage &message);
    void selectAll(bool all);
    void exitSelect();
    // Runs one batch action at a time, then ends selecting, also when the action fails (the
    // failure is passed on). Nothing while a batch runs or nothing is picked.
    QCoro::Task<void> runBatch(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> batchForward();
    QCoro::Task<void> batchCopy();
    QCoro::Task<void> batchFavorite();
    QCoro::Task<void> batchDelete();
    QCoro::Task<void> batchRecall();

    // Message actions (chat_page_actions.cpp, chat_page_recall.cpp, chat_page_edit.cpp).
    // Recall is allowed for this message now (never while the team is write-blocked).
    bool canRecall(const ChatMessage &message) const;
    // Asks before recalling another member's message; true when confirmed.
    QCoro::Task<bool> confirmRecall(QString text);
    // Recalls one message and takes it off the list; none on success, else the user text.
    QCoro::Task<std::optional<QString>> recallOne(ChatMessage message);
    // Deletes one message for this account; none on success, else the user text.
    QCoro::Task<std::optional<QString>> deleteOne(ChatMessage message);
    // The forward target: none when cancelled; the target's IM conversation id.
    QCoro::Task<std::optional<QString>> pickForwardConversation();
    // Puts the message menu on the rows; the page does it once when it is built.
    void wireActionHooks();
    // The menu a message opens now; no rows for a recalled message.
    ChatMessageMenu messageMenu(const ChatMessage &message) const;
    // Opens the menu and carries out the chosen action; completes when the action has.
    QCoro::Task<void> onLongPress(ChatMessage message);
    // A tap on a shared contact or team card: the person, the team's profile, or its join sheet.
    QCoro::Task<void> openCard(ChatCard card);
    QCoro::Task<void> recall(ChatMessage message);
    // The user's own recalled text goes back into an empty composer, else to the clipboard.
    void refillRecalledText(const ChatMessage &message);
    bool canModify(const ChatMessage &message) const;
    QCoro::Task<void> editMessage(ChatMessage message);
    QCoro::Task<void> toggleVoiceText(ChatMessage message);
    // The line under an audio bubble: "转文字中…" while converting, the shown text, or none.
    std::optional<QString> voiceUnderBubble(const ChatMessage &message) const;
    bool voiceTextLoading(const ChatMessage &message) const;
    bool voiceTextShown(const ChatMessage &message) const;
    void copyMessageText(const ChatMessage &message);
    QCoro::Task<void> forward(ChatMessage message);
    QCoro::Task<void> favorite(ChatMessage message);
    QCoro::Task<void> deleteMessage(ChatMessage message);

private:
    ChatMenuContext menuContext(const ChatMessage &message) const;
    // The IM conversation id the actions work in: the conversation's, else the one looked up.
    QString actionConversationId() const;
    // Index in the list: by client id when it has one, else by id; -1 when absent.
    qsizetype indexOfChatMessage(const ChatMessage &message) const;
    // Takes every listed copy with the message's client id and id off the list.
    void removeListed(const ChatMessage &message);
    // The IM SDK's copy of a listed message; none without an IM session or when it has none.
    QCoro::Task<std::optional<NimMessage>> resolveActionNim(ChatMessage message);
    QCoro::Task<ChatMessage> recallOwnSdk(ChatMessage fallback);
    QCoro::Task<RevokeOthersResult> revokeOthersSdk(ChatMessage message);
    QHash<QString, QString> voiceTexts_;
    QSet<QString> voiceTextBusy_;
    QSet<QString> voiceTextShown_;

public:
    // Outgoing media (chat_page_media.cpp).
    // An image: checked, staged, compressed (unless sent as the original or as a sticker) and
    // sent. A sticker that is no PNG fails towards the caller with "表情图片无效".
    QCoro::Task<void> sendImageBytes(QByteArray bytes, QString name, bool original,
                                     std::optional<QString> reuseId = std::nullopt, bool skipCompress = false);
    // A file: large files with a path go from disk, the rest from memory.
    QCoro::Task<void> sendPickedFile(PickedLocalFile file);
    // Asks the file dialog for one file and sends it.
    QCoro::Task<void> pickAndSendFile();
    // Asks the video picker for one video and sends it made ready ("请选择视频文件" for an
    // audio file).
    QCoro::Task<void> pickAndSendVideo();
    // An audio file ("audio") or a video ("video"): staged, probed, held to the limits and
    // sent in the conversation's lane, a video transcoded first. Also the road of a failed
    // clip's retry.
    QCoro::Task<void> sendPickedAv(std::optional<int> durationSeconds, QString kind, PickedLocalFile file,
                                   std::optional<QString> reuseId = std::nullopt);
    // The press-to-talk control's send: the clip's file and its length in milliseconds. When
    // sending is blocked the team hint shows and the clip's file is deleted.
    QCoro::Task<void> sendHoldToTalk(media::VoiceResult clip);
    // The text the IM service recognises in a recording of this page; none when it could not.
    QCoro::Task<std::optional<QString>> transcribeClip(QString path, qint64 milliseconds);
    TimerSource &timers() const { return timers_; }
    // Reads the clip off the UI thread and sends it as "v_" + microseconds + ".m4a"
    // ("audio/mp4") of at most 60 s; "无法读取语音" when it cannot be read. The file is deleted
    // once the send has ended, however it ended.
    QCoro::Task<void> sendHoldToTalkAsAudio(media::VoiceResult result);
    // The playback of this page's voice bubbles, made on first use.
    ChatAudioPlayback &audioPlayback();
    // The user's cancel of a running upload: the bubble goes, no failure is shown.
    void cancelUpload(const QString &clientId);
    // A failed message's retry, by its retry route.
    void retryFailed(const ChatMessage &message);
    // What the conversation's media sends keep (running, handed over, retry copies).
    const ChatMediaCopies &mediaCopies() const;
    // Where sent pictures and files are cached: the run's (borrowed).
    void setMediaCaches(media::ChatImageCache *images, media::ChatFileCache *files);
    void setFileDialogs(FileDialogPort *dialogs) { fileDialogs_ = dialogs; }
    // The transcoder the page's videos go through; the program's when unset.
    void setVideoChannel(media::HostChannel *channel) { videoChannel_ = channel; }
    static const QString kMediaGoneText;
    static const QString kRecordPendingText;
    static const QString kStickerInvalidText;

    // Location messages (chat_page_location.cpp). Locates the device under the loading modal,
    // validates the place, lets the user confirm it and sends it; failures end in the denied
    // dialog or a snack. One at a time.
    QCoro::Task<void> pickAndSendLocation();
    QCoro::Task<void> promptLocationSettings(QString message);
    // The confirm sheet; none when cancelled (or when no view shows it).
    QCoro::Task<std::optional<ChatLocation>> confirmLocation(ChatLocation location);
    // Validates and sends in the conversation's lane, which finishes the post after this page
    // has gone; also the retry of a failed location, with its client id.
    QCoro::Task<void> sendLocation(ChatLocation location, std::optional<QString> reuseId = std::nullopt);
    bool locating() const { return locating_; }
    // Where the device is asked for its position ("ovix/location"); the program's when unset.
    void setLocationChannel(media::HostChannel *channel) { locationChannel_ = channel; }
    // Replaces the locator altogether (a test's); none: the channel's.
    using Locator = std::function<QCoro::Task<ChatLocation>()>;
    void setLocator(Locator locator) { locator_ = std::move(locator); }
    static const QString kLocateFailedText;

    // Failure texts of the first load.
    static const QString kTeamDeletedText;
    static const QString kNimSyncUnavailableText;
    static const QString kMissingNimConversationText;
    // Whether a failure says the IM conversation id is missing.
    static bool missingNimConversation(const std::exception_ptr &failure);

Q_SIGNALS:
    // One per refresh: every field the view renders may have changed.
    void changed();
    // The view scrolls to the newest end (animated, 200 ms, ease-out).
    void stickToLatest();
    void snack(const QString &text);
    // The view scrolls the message with this row key (chatRowKey) into view, `alignment` of the way
    // down the viewport.
    void revealMessage(const QString &rowKey, double alignment);
    // A new team announcement to show once in the announcement dialog.
    void announcementPrompt(const QString &teamId, const QString &hash, const QString &text);
    // The composer's text and draft were dropped (the team was lost).
    void composerCleared();
    // The page emptied or refilled the composer's text or quote.
    void inputChanged();
    // A snack bar with its own duration in milliseconds.
    void snackFor(const QString &text, int milliseconds);
    // The header's actions: the team card, or the person profile of the peer.
    void openTeamCard(const QString &teamId);
    void openPeerProfile(const QString &accid);
    // A team card of a team the user is not in: the host shows the join sheet of this lookup.
    void joinTeamCard(const orvane::TeamLookup &lookup);
    // A pin whose message is neither listed nor on the server any more.
    void pinUnavailable(const TeamPinnedItem &pin);

private:
    // Whether a step that waited must stop: the page went, or was disposed.
    static bool gone(const QPointer<ChatPageState> &self) { return !self || !self->mounted(); }

    const Clock &clock() const;
    void wireConcernHooks();

    // Read marks (chat_page_reads.cpp).
    QCoro::Task<void> markRead();
    QCoro::Task<void> reportCoreRead();
    QCoro::Task<qint64> resolveCoreCid();
    void noteNeedFriend();
    void noteList(std::optional<Instant> sortAt, std::optional<QString> body);
    std::optional<Instant> sortAtIfNewer(const SharedChatMessage &message) const;

    // Sending (chat_page_send.cpp).
    // The list without the messages of these client ids.
    static ChatHistory historyWithout(const ChatHistory &list, const QStringList &clientIds);
    ChatMessage outgoingBase(const QString &clientId, const QString &kind) const;
    QCoro::Task<QString> requireP2pNimConversation();
    bool isMuteSendFailure(const std::exception_ptr &failure) const;
    static QString muteFailureText(const std::exception_ptr &failure);
    std::shared_ptr<const SensitiveLexicon> sensitiveLexicon() const;
    void failedSend(std::exception_ptr failure, const ChatMessage &pending, std::optional<QString> composerText);

    // Announcements (chat_page_team.cpp).
    std::shared_ptr<AnnouncementSeenStore> announcementSeen();
    void scheduleAnnouncementPrompt(const std::optional<TeamProfile> &team);
    QCoro::Task<void> promptAnnouncement(TeamProfile team, QString teamId);

    // Pins (chat_page_pins.cpp).
    void setPins(const QList<TeamPinnedItem> &pins);
    std::optional<qsizetype> pinIndex(const TeamPinnedItem &pin) const;
    QCoro::Task<SharedChatMessage> fetchPinnedMessage(TeamPinnedItem pin);
    void highlightPin(qsizetype index, std::optional<ChatHistory> items);

    // Lifecycle (chat_page_bootstrap.cpp).
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> failBootstrap(std::exception_ptr failure);
    // Follows the run's link: a newer client or the offline flag repaints, and the link's return
    // catches up on what was held.
    void followLink();
    void resumeAfterOffline();
    QCoro::Task<void> attachMissingNimId();
    QCoro::Task<void> ensureNim();
    QCoro::Task<void> catchUpClearWatermark();
    void onReadsRefresh();
    void onNetworkLink();
    void onTeamExit(const TeamExitNotice &notice);
    void onTeamRefresh(const TeamRefresh &refresh);
    bool matchesOwnTeam(const QString &teamId) const;

    // History (chat_page_history.cpp).
    ConversationSummary historyConversation() const;
    QCoro::Task<MessagesPage> history(MessagePageQuery query);
    QCoro::Task<MessagesPage> loadHistory(std::optional<Instant> before, std::optional<qint64> beforeId, bool older);
    QCoro::Task<void> loadOlder();
    // The oldest message of the loaded history, jumped-to pins before it left out.
    SharedChatMessage oldestOfHistory() const;
    void joinPinIslands(std::optional<Instant> historyFrom);
    QCoro::Task<void> reloadHistory();
    void applyHistory(const ChatHistory &list, bool hasMore);
    ChatHistory fillFiles(const ChatHistory &list) const;
    TeamRoamLoader &teamRoam();
    bool teamRoamAppliesHere() const;

    // Poll (chat_page_poll.cpp).
    void ensurePoll();
    void stopPoll();
    void onPollTick();
    QCoro::Task<void> pullNewer();
    QCoro::Task<void> pullPass();
    // The team profile from the product server; none when the page names no team or the read fails.
    QCoro::Task<std::optional<TeamProfile>> readTeamQuietly();
    QCoro::Task<void> reloadTeam();
    QCoro::Task<void> refreshPins();
    void showMessages(const ChatHistory &list, bool follow);
    void followAfterFrame();
    QCoro::Task<void> runHook(std::function<QCoro::Task<void>()> hook);

    // Rows (chat_page_rows.cpp).
    ChatRowItem messageRow(const ChatDisplaySlot &slot, const ChatQuotedLookup &quoted) const;
    bool quoteRecalledIn(const ChatQuote &quote, const ChatQuotedLookup &quoted) const;
    QString senderLabel(const ChatMessage &message) const;
    // The text body as the reader sees it, with its mentions renamed and their ranges.
    void shownTextOf(const ChatMessage &message, ChatRowItem &row) const;
    QString senderFace(const ChatMessage &message) const;
    bool senderTappable(const ChatMessage &message) const;
    void flashQuoted(const ChatMessage &message);

    // The IM SDK's streams (chat_page_streams.cpp).
    NimMessageService *messageStreams() const;
    void listenRevokes();
    void onRevoked(const QList<NimMessageRevokeNotification> &notifications);
    bool rememberRefer(const NimMessageRefer &refer, const QString &revoker);
    bool referConversationMatches(const QString &conversationId) const;
    void listenMessagesModified();
    void onMessagesModified(const QList<NimMessage> &messages);

    // Outgoing media (chat_page_media.cpp): the sends run in the conversation's lane, which
    // outlives the page; the page shows the lane's bubbles and follows them.
    ChatMediaLane &lane();
    ChatMediaLane &laneWithContext();
    ChatHistory withLaneBubbles(const ChatHistory &list);
    // The first page of history with the page's own texts that are still on their way or failed
    // (typed while the page loaded): they stay after it, never dropped with the empty list.
    ChatHistory withUnsentKept(const ChatHistory &loaded) const;
    void mergeLane();
    void onLaneDelivered(const ChatMessage &message, const QStringList &replaced);
    QCoro::Task<void> retryMedia(ChatMessage message);
    static QCoro::Task<void> sendClipAway(QPointer<ChatMediaLane> lane, media::VoiceResult result);
    ChatAudioPlayback *audio_ = nullptr;
    // File messages of a loaded list completed from what this page remembers of them.
    ChatHistory fillFileMemory(const ChatHistory &list);
    ChatMediaLane *lane_ = nullptr;
    std::unique_ptr<ChatOutbox> ownOutbox_;
    // The lane's bubbles the list took in last.
    QSet<QString> laneShown_;
    media::FileBubbleMemory fileMemory_;
    // The list filled last from the memory, its revision then, and whether that pass taught
    // the memory nothing.
    ChatHistory fileFilled_;
    quint64 fileFilledRevision_ = 0;
    bool fileFilledSettled_ = false;
    media::ChatImageCache *imageCache_ = nullptr;
    media::ChatFileCache *fileCache_ = nullptr;
    FileDialogPort *fileDialogs_ = nullptr;
    media::HostChannel *videoChannel_ = nullptr;
    media::HostChannel *locationChannel_ = nullptr;
    Locator locator_;
    bool locating_ = false;

    ChatPageParams params_;
    ChatPageServices services_;
    ChatPageHooks hooks_;
    TimerSource &timers_;
    ChatMessageListModel *model_ = nullptr;
    bool started_ = false;
    bool disposed_ = false;
    std::optional<AppLifecycleState> lifecycle_;
    std::optional<double> scrollOffset_;
    QList<QMetaObject::Connection> wires_;
    ChattingRouteHold *chattingHold_ = nullptr;
    quint64 readsListener_ = 0;
    quint64 stickerListener_ = 0;

    // The fields of the page; the composer, actions and media concerns add theirs.
    bool toLatestVisible_ = false;
    bool focusTried_ = false;
    bool emojiOpen_ = false;
    bool attachOpen_ = false;
    bool voiceMode_ = false;
    QList<StickerItem> stickers_;
    bool showReceipts_ = true;
    bool showRecallNotices_ = true;
    bool abandoning_ = false;
    std::optional<qint64> coreCid_;
    bool receiptsBusy_ = false;
    std::optional<Instant> receiptsAt_;
    ChatHistory messages_;
    // The shown history's index, which idle poll passes reuse rather than index it again.
    ChatHistoryIndex shownIndex_;
    // The last list the poll found in order, and the history the receipts' targets were
    // looked for in, with what was found.
    ChatHistory knownInOrder_;
    ChatHistory receiptsLookedIn_;
    ChatHistory receiptTargets_;
    std::optional<QString> nimId_;
    std::unique_ptr<Timer> poll_;
    bool pulling_ = false;
    bool readMarked_ = false;
    std::optional<QString> readCursor_;
    QPointer<ChatReadProvider> reads_;
    bool ownsReads_ = false;
    bool loading_ = true;
    bool settling_ = true;
    // The last first load failed (or ran offline): the link's return loads again.
    bool bootstrapFailed_ = false;
    std::shared_ptr<CoreClient> lastClient_;
    bool loadingOlder_ = false;
    bool hasMore_ = true;
    QString teamHint_;
    std::unique_ptr<TeamRoamLoader> teamRoam_;
    bool sending_ = false;
    std::optional<QString> error_;
    bool nimDegraded_ = false;
    bool needFriendNoted_ = false;
    bool offlineNoted_ = false;
    std::optional<QString> reuseId_;
    std::optional<ProfileInfo> me_;
    std::optional<TeamProfile> team_;
    std::optional<QString> promptedAnnouncement_;
    QList<TeamPinnedItem> pins_;
    std::optional<qint64> pinHighlight_;
    // Row keys of pinned messages a jump put into the list ahead of the loaded history: older
    // pages go on from the history, not from them, until the history reaches them.
    QSet<QString> pinIslands_;
    std::optional<ChatQuote> quote_;
    bool selecting_ = false;
    QSet<QString> selected_;
    bool batchBusy_ = false;
    QSet<QString> recalledQuotes_;
    bool desktopSending_ = false;
    int pollTicks_ = 0;
    QString flashClientId_;
    std::unique_ptr<Timer> flashTimer_;
    QList<ChatRecallLine> recallLines_;
    std::shared_ptr<AnnouncementSeenStore> announcementSeen_;
    QString input_;
};

} // namespace orvane
