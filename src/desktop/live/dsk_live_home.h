#pragma once

#include "home_api/home_pages.h"
#include "chat/chat_clear_history.h"
#include "core/records/friend_records.h"
#include "core/base/json.h"
#include "core/base/time_source.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/live/dsk_live_activity.h"
#include "desktop/live/dsk_live_rows.h"
#include "desktop/live/dsk_row_actions.h"
#include "desktop/live/dsk_team_faces.h"
#include "desktop/live/dsk_update_notice.h"
#include "desktop/ports/dsk_port_records.h"
#include "desktop/shell/dsk_boards.h"
#include "im/send/message_merge.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class HiddenAccountBinding;

class AccountTextStore;
class BootTraceRing;
class CommonPhraseStore;
class ConvCloudDeleteQueue;
class DskChildHandlerSlot;
class HiddenConversationController;
class MomentsCommentBadge;
class TeamNewsBadge;
class NimConversationService;
class NimReadPort;
struct NimConversation;
class SensitiveLexicon;
class TeamEventSource;
class TeamExitLog;
struct TeamExitNotice;
struct TeamRefresh;
class UpdateController;
struct DskChildServeOps;
using TeamExitStore = AccountTextStore;

// What clearing the opened conversation's history is handed: the chat screen's routine asks
// for confirmation, clears, deletes the conversation and shows its own messages.
struct DskClearHistoryCall
{
    ConversationSummary row;
    std::shared_ptr<CoreClient> core;
    std::shared_ptr<NimReadPort> readPort;
    SessionInfo session;
    std::function<void(QString text)> snack;
    std::function<void()> cleared; // once the history is gone
    ChatClearServices services;    // the IM clear, the IM ids, the delete queue, the link
};

// What the live home reaches beyond its inputs; each has the program's own default.
struct DskLiveHomeDeps
{
    TimerSource *timers = nullptr; // the system timers when none
    Clock *clock = nullptr;        // the system clock when none
    // The conversation list; the read provider of the inputs when none.
    std::function<QCoro::Task<QList<ConversationSummary>>(QString token, QString accid)> readConversations;
    // Closes the engine's child chat windows before a session ends; never fails. The engine's
    // own closing when none.
    std::function<QCoro::Task<void>()> closeChatWindows;
    // Shows a desktop notification; none shows nothing.
    std::function<void(DskNotice)> notify;
    // Whether an account is an official customer-service account; none: the process's
    // official senders, followed live. A given one's owner calls noteOfficialChange().
    DskOfficialMatch isOfficial;
    const PersonNameBook *names = nullptr; // the process-wide book when none
    // Binds the name book to the own account at start (not awaited); none binds nothing.
    std::function<QCoro::Task<void>(QString accid)> bindNames;
    BootTraceRing *trace = nullptr;        // the main engine's ring when none

    // The engine's child handler slot; the live home answers child windows while it lives.
    // None answers none.
    std::shared_ptr<DskChildHandlerSlot> childSlot;
    // The moments comment badge the home keeps bound to its account while it is online; none
    // binds nothing.
    MomentsCommentBadge *momentsBadge = nullptr;
    // The team-news badge the home keeps bound to its account while it is online (with the
    // ledger above as the home's own); none binds nothing.
    TeamNewsBadge *teamNewsBadge = nullptr;
    // Opens a window of the engine's port bundle ("chat:" and a peer key for a child); none
    // opens nothing.
    std::function<QCoro::Task<void>(QString windowId, QString title)> openWindow;
    // The IM read port of the row actions; the read provider's when none.
    std::shared_ptr<NimReadPort> readPort;
    // The IM conversation id of a row; built from the IM session's ids when none.
    DskNimIdSource nimIds;
    // The cloud-delete queue the home state publishes; the active one when none.
    std::function<std::shared_ptr<ConvCloudDeleteQueue>()> cloudDeletes;
    // Whether a text goes straight through the IM SDK; the process's switch when none.
    std::function<bool(bool isTeam)> directText;
    // The sensitive-word list a child's text is checked against; the process runtime's (and
    // its counters) when none.
    std::function<std::shared_ptr<const SensitiveLexicon>()> sensitiveWords;
    // The chat screen's clearing of a conversation's history; none leaves clearing out.
    std::function<QCoro::Task<void>(DskClearHistoryCall call)> clearConversationHistory;
    // The IM SDK's conversation streams the list follows between reloads (the cloud's and the
    // local database's); the IM session's when empty.
    QList<NimConversationService *> conversationStreams;
    // Whether the open chat keeps its conversation read right now (on top, in the
    // foreground): its row then shows no unread count, after a reload too. None: never.
    std::function<bool()> openChatReads;
    // The process's hidden-conversation controller: the home attaches it to its account at
    // start, publishes it as the current one and mutes through it; none hides nothing.
    HiddenConversationController *hidden = nullptr;
    // The team exit ledger: the home binds it to its account at start (with the store below)
    // and detaches it when the session ends; the rows of the teams it retires stay out of the
    // list. None hides no team.
    TeamExitLog *teamExits = nullptr;
    // The store the ledger is bound with (the secure one in the program); none keeps the
    // ledger's current store.
    std::shared_ptr<TeamExitStore> teamExitStore;
    // The live team events the ledger follows (own exits retire, joins reopen); the IM
    // session's when none.
    TeamEventSource *teamEvents = nullptr;
    // The member count of a team as the IM client's own team record has it, none when it is not
    // known; the IM session's team record when none.
    std::function<QCoro::Task<std::optional<int>>(QString teamId, bool superTeam)> teamMemberCount;
    // Where the own account's common phrases are kept, for a child window's picker; the
    // program's when none.
    std::shared_ptr<CommonPhraseStore> phrases;
};

// The controller of the signed-in main window of the desktop shell: the conversation list,
// reloaded every 8 s (its only regular refresh), the friend roster, the selected and the
// opened row, the team avatar faces and the update toast. Results that arrive after stop()
// or after the object is gone are dropped.
class DskLiveHome final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReloadPeriod{8000};
    static inline const QString kLoadFailedText = QStringLiteral("会话列表没有加载出来");
    // How long after start an IM SDK that is not signed in yet only means "still loading":
    // as long as one sign-in call of the IM session may take.
    static constexpr std::chrono::milliseconds kImStartWait{45'000};
    static inline const QString kHideFailedText = QStringLiteral("没有藏起来");
    static inline const QString kUnhideFailedText = QStringLiteral("没有取消隐藏");
    static inline const QString kTeamDissolvedText = QStringLiteral("该群已解散");

    explicit DskLiveHome(LiveHomeArgs args, DskLiveHomeDeps deps = {}, QObject *parent = nullptr);
    ~DskLiveHome() override;

    // The first load and the reload timer.
    void start();
    // Cancels the timer and stops following the update controller; nothing is shown after it.
    void stop();
    bool mounted() const { return !stopped_; }

    // Newer inputs (a new core client, leaving offline mode); every operation reads the
    // current ones, the start steps are not repeated.
    void setArgs(LiveHomeArgs args);
    const LiveHomeArgs &args() const { return args_; }
    // The team exit ledger the home holds bound, none when it holds none.
    TeamExitLog *teamExits() const;
    TeamNewsBadge *teamNewsBadge() const { return deps_.teamNewsBadge; }

    const DskRows &rows() const { return rows_; }
    const QList<FriendInfo> &friends() const { return friends_; }
    const std::optional<QString> &selectedKey() const { return selectedKey_; }
    const std::optional<ConversationSummary> &openedRow() const { return openedRow_; }
    // Raised by every live team event of the opened team (members in or out, roles, profile).
    int openedTeamChanges() const { return openedTeamChanges_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &errorText() const { return errorText_; }
    bool busy() const { return busy_; }
    DskConversationModel *model() { return &model_; }
    // The rows the list leaves out because they are hidden, as the list would show them.
    const QList<DskListEntry> &hiddenEntries() const { return hiddenEntries_; }
    const DskTeamFaces &teamFaces() const { return faces_; }

    // The title the list shows for a peer (remarks, names, "官方客服").
    QString titleOf(const PeerInfo &peer) const;

    // One reload; dropped (not queued) while another runs.
    QCoro::Task<void> load(bool initial = false);
    // A load's outcome: the rows become the merged list.
    void installLoad(QList<ConversationSummary> conversations, QList<FriendInfo> friends);

    // Selects the row of the key and opens it (on the product server for a person, online).
    QCoro::Task<void> open(QString key);
    QCoro::Task<ConversationSummary> openRemote(ConversationSummary row);
    // A team row without a product-server id, planned against the server's team: the row
    // to open (with the team's conversation id when the server has one), or none when the
    // team is gone (its rows then leave the list).
    QCoro::Task<std::optional<ConversationSummary>> openTeamRow(ConversationSummary row);
    void close();
    // A conversation opened elsewhere (messaging a person): it replaces the rows of its peer
    // key and the list is sorted again.
    void placeOpenedRow(ConversationSummary row);
    // The IM read port of the run (the deps' one first); none before the IM side is up.
    std::shared_ptr<NimReadPort> readPort() const;
    // What a history clear of this session reaches: the IM clear, the IM ids, the delete queue,
    // the link state, the clock and timers.
    ChatClearServices clearServices() const;
    // What runs once the history of `row` was cleared: its rows leave the list.
    std::function<void()> clearedCallback(const ConversationSummary &row);
    // The open chat page marked its conversation read.
    void onActivity(const ConversationActivity &activity);
    // What the IM SDK reports of conversations between reloads: a recalled last message and
    // the opened conversation's newest message show at once.
    void followConversations(const QList<NimConversation> &conversations);

    // Follows the nearest update controller (none stops following); then checks for a toast.
    void followUpdates(UpdateController *controller);
    UpdateController *followedUpdates() const;
    void noteSilentUpdate();

    // Child windows closed first, then the home state's sign-out or unauthorised handling.
    QCoro::Task<void> endSession();
    QCoro::Task<void> endUnauthorized();

    // Titles and avatars of the official account follow the identity set.
    void noteOfficialChange() { rebuild(); }

    // The absolute display-size address of an avatar path; none when blank.
    std::optional<QString> face(const std::optional<QString> &path) const;

    // Row actions. Each changes the list at once and puts the row back when the service
    // call fails; results after stop() are dropped.
    QCoro::Task<void> onMenu(QString key, DskThreadMenu choice);
    QCoro::Task<void> stick(ConversationSummary row, bool stickTop);
    QCoro::Task<void> mute(ConversationSummary row, bool muted);
    QCoro::Task<void> remove(ConversationSummary row);
    // The opened row's do-not-disturb and history (the team board); nothing without one.
    QCoro::Task<void> muteOpened(bool muted);
    QCoro::Task<void> clearOpened();
    bool canClearOpened() const { return bool(deps_.clearConversationHistory); }
    // The opened team's new name on the opened row and every row of its peer key.
    void applyOpenedTeamName(QString name);
    // Shows a short message on the page (while mounted).
    void showSnack(const QString &text);
    // Hides (and mutes) or unhides (and unmutes) the conversation of a hidden key ("p2p:" or
    // "team:" and the peer id): a hidden row leaves the list at once. On false nothing changed
    // and a snack says so.
    QCoro::Task<bool> setConversationHidden(QString hiddenKey, bool hidden);
    // The chat settings a card shows for the row of this key (hidden or not); none without it.
    std::optional<DskCardChat> cardChat(const QString &rowKey);

    // A child window's request ("dsk.chat.snapshot", "dsk.chat.send"); never fails.
    QCoro::Task<Json> onChild(QString method, Json arguments);

Q_SIGNALS:
    // Any state shown changed (the model has been updated already).
    void changed();
    // A newer core client or offline flag arrived.
    void argsChanged();
    // A short message for the user (a snack bar on the page).
    void snack(const QString &text);
    // A reload's rows became the list.
    void listLoaded();

private:
    void bindMomentsBadge();
    void bindTeamNewsBadge();
    void unbindTeamNewsBadge();
    void bindTeamExits();
    void unbindTeamExits();
    bool teamRetired(const ConversationSummary &row) const;
    void onTeamExitNotice(const TeamExitNotice &notice);
    void onTeamRefresh(const TeamRefresh &refresh);
    // The team's rows take the member count of the team's record after one of its events.
    QCoro::Task<void> followTeamMembers(QString teamId);
    QString teamRowName(const QString &teamId) const;
    // The background check of a team opened from local data.
    QCoro::Task<void> refreshOpenedTeam(ConversationSummary row);
    // "该群已解散": the team's rows leave the list and the ledger keeps them away.
    void dropDissolvedTeam(const ConversationSummary &row);
    void bindHidden();
    void unbindHidden();
    bool hiddenRow(const ConversationSummary &row) const;
    // The row mute of a hidden key as the hidden controller runs it: fails when it did not hold.
    QCoro::Task<void> muteHidden(QString hiddenKey, bool muted);
    void replace(const QString &key, ConversationSummary row);
    void restore(qsizetype index, DskRow row);
    void dropPeerRows(const QString &key);
    DskNimIdSource nimIds() const;
    std::shared_ptr<ConvCloudDeleteQueue> cloudDeletes() const;
    bool sendHeld() const;
    std::optional<ConversationSummary> rowOf(const QString &key) const;

    DskChildServeOps childOps();
    QCoro::Task<ConversationSummary> ensureChildRow(ConversationSummary row);
    QCoro::Task<ChatHistory> readChildHistory(ConversationSummary row);
    QCoro::Task<ChatMessage> sendChildText(ConversationSummary row, QString text, QString clientMsgId);
    QCoro::Task<ChatMessage> sendChildTextDirect(ConversationSummary row, QString text, QString clientMsgId);
    // A child's picture, through the conversation's media lane as the chat page sends one.
    QCoro::Task<ChatMessage> sendChildImage(ConversationSummary row, QByteArray bytes, QString name);
    void noteChildSent(const ConversationSummary &row, const QString &text);

    void rebuild();
    void listenConversations();
    // The list is read again as soon as the IM SDK signs in or ends its sync while nothing
    // is shown yet: the first load after sign-in usually runs before the SDK is ready.
    void listenImReadiness();
    void onImReady();
    bool waitsForIm(const std::exception_ptr &failure) const;
    void endLoad();
    // The opened row shows no unread count while the open chat keeps it read.
    DskRows holdOpenedRead(DskRows rows) const;
    void kickTeamFaces();
    QCoro::Task<void> loadTeamFaces(QStringList ids);
    QCoro::Task<QList<ConversationSummary>> readConversations(LiveHomeArgs args);
    QCoro::Task<void> closeChatWindows();
    QCoro::Task<void> hydrateNames(QString accid);
    DskEntryContext entryContext() const;

    LiveHomeArgs args_;
    DskLiveHomeDeps deps_;
    TimerSource &timers_;
    const Clock &clock_;
    std::unique_ptr<Timer> reloadTimer_;
    std::optional<quint64> childToken_;
    bool started_ = false;
    std::optional<quint64> newsBind_; // the team-news badge's bind count after our bind
    bool stopped_ = false;
    Instant startedAt_ = 0;
    bool reloadAgain_ = false; // the IM SDK became ready while a load ran

    DskRows rows_;
    QList<FriendInfo> friends_;
    std::optional<QString> selectedKey_;
    std::optional<ConversationSummary> openedRow_;
    int openedTeamChanges_ = 0;
    bool loading_ = true;
    std::optional<QString> errorText_;
    bool busy_ = false;
    DskTeamFaces faces_;
    DskUpdateAnnouncer announcer_;
    QPointer<UpdateController> updates_;
    QPointer<HiddenConversationController> hidden_;
    std::unique_ptr<HiddenAccountBinding> hiddenBinding_;
    QMetaObject::Connection updatesLink_;
    QPointer<TeamExitLog> teamExits_;
    quint64 teamExitBind_ = 0;
    QList<QMetaObject::Connection> teamExitLinks_;
    DskConversationModel model_;
    QList<DskListEntry> hiddenEntries_;
};

} // namespace orvane
