#pragma once

#include "core/records/team_profile.h"
#include "im/read/conversation_rows.h"
#include "im/read/unread_hold.h"
#include "im/table/conversation_diff.h"
#include "im/table/local_conversation_table.h"
#include "im/teams/team_exit_records.h"
#include "phone/inbox/inbox_args.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

class Timer;
struct TeamRefresh;

// The unread totals of rows, rows below 1 skipped: (muted, unmuted).
std::pair<int, int> inboxUnreadSplit(const ConversationRows &rows);
// Whether a poll tick reloads: no refresh signal yet, or the last one at least 4 s ago (on a
// clock that only moves forward).
bool inboxPollDue(std::optional<Instant> lastSignal, Instant now);
// The delete confirmation's body.
QString deleteChatConfirmNotice(bool offline, bool sendHeld);

inline constexpr std::chrono::milliseconds kInboxPollPeriod{4'000};
inline constexpr Instant kInboxPollGapMicros = 4'000'000;
inline constexpr Instant kHiddenMuteStampMicros = 4'000'000;

// The state of the phone conversation list: where its rows come from (the IM service's local
// rows, then a remote shot, merged into a table the list owns), which rows show and in which
// order, when it reloads (a 4 s poll, the read model's refresh signal, the app's return), the
// row actions and the open road. Plain state and rules: the page renders it on `changed` and
// asks the screen (InboxScreen) for sheets, pages and notes.
class InboxPageState : public QObject
{
    Q_OBJECT
public:
    InboxPageState(InboxPageArgs args, InboxServices services = {}, QObject *parent = nullptr);
    ~InboxPageState() override;

    void setScreen(InboxScreen screen) { screen_ = std::move(screen); }
    // The list enters the screen: listeners, handlers, the team gate, the first reload.
    void start();
    // The list leaves the screen for good; the destructor does it when nobody did.
    void end();
    bool attached() const { return started_ && !ended_; }

    // The shell shows or leaves the two list faces.
    void setActive(bool active);
    void setOffline(bool offline) { args_.offline = offline; }
    void useClient(std::shared_ptr<CoreClient> client) { args_.client = std::move(client); }
    // The application came back (true) or went to the background (false).
    void noteForeground(bool foreground);

    // What the page shows.
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    bool teamGateOpen() const { return teamGateOpen_; }
    const ConversationRows &rows() const { return table_->rows(); }
    const QMap<QString, TeamProfile> &teamProfiles() const { return teamProfiles_; }
    // The rows shown, in their order, local overrides applied.
    ConversationRows visible() const;
    ConversationSummary applyLocal(const ConversationSummary &row) const;
    int unmutedUnread() const;
    const SessionInfo &account() const { return args_.account; }
    const InboxPageArgs &args() const { return args_; }
    bool reloading() const { return reloading_; }
    bool pollRunning() const;
    int reloadsStarted() const { return reloadsStarted_; }
    LocalConversationTable &table() const { return *table_; }

    // Reloads; a forced one during a reload runs once more after it, an unforced one is dropped.
    QCoro::Task<void> reload(bool force = false, bool showLoading = false);
    // A finger or button went down on the page (rows stay put) or came up again.
    void pressPointer() { pointerDown_ = true; }
    void releasePointer();

    // Row actions.
    QCoro::Task<void> showActions(ConversationSummary row);
    QCoro::Task<void> toggleStick(ConversationSummary row);
    QCoro::Task<void> toggleMute(ConversationSummary row);
    QCoro::Task<void> hideConversation(ConversationSummary row);
    QCoro::Task<void> deleteConversation(ConversationSummary row);
    QCoro::Task<void> setMuted(ConversationSummary row, bool muted);
    QCoro::Task<void> setMutedByKey(QString key, bool muted);

    // Opening.
    QCoro::Task<void> open(ConversationSummary row);
    void openProfile(const ConversationSummary &row);
    void onChatActivity(const ConversationActivity &activity);
    void onSessionFlags(qint64 conversationId, std::optional<bool> muted, std::optional<bool> stickTop);

Q_SIGNALS:
    // The state changed: the page renders it again.
    void changed();
    // A refresh of the list ended with these rows, as the list shows them.
    void listRefreshed(const QList<ConversationSummary> &rows);

private:

    // The reload road.
    QCoro::Task<void> reloadSteps(bool showLoading);
    QCoro::Task<void> restoreUnreadHolds();
    void persistUnreadHolds();
    QCoro::Task<void> restoreStickTops();
    void persistStickTops();
    QCoro::Task<void> hydrateNameBook();
    void offerRows(QList<ConversationSummary> rows, ConversationTableRole role, qint64 seq);
    ConversationIngestFlags ingestFlags();
    void settlePendingHides(const QList<ConversationSummary> &rows, bool isSync);
    bool rowIsPendingHide(const ConversationSummary &row) const;
    void onLocalDiff(const ConversationTableDiff &diff);
    void paintDiff(const ConversationTableDiff &diff, bool gateOpened);
    void clearMatchedOverrides(const ConversationRows &rows);
    void commitRows(const QList<ConversationSummary> &rows);
    bool tryOpenTeamGate();
    void armTeamGateFallback();
    void emitUnreadSplit();
    void publishRoster();
    void onHiddenChanged();
    void ensurePoll();
    void stopPoll();
    void onPollTick();
    void onReadsRefresh();
    void rebuild() { Q_EMIT changed(); }
    Instant now() const;
    bool isTeamGateBasis() const;

    // Row actions.
    void armPendingHide(const ConversationSummary &row);
    void clearPendingHide(qint64 id);
    QCoro::Task<bool> confirmDeleteChat();
    void snack(const QString &text);
    std::shared_ptr<ConvCloudDeleteQueue> cloudDeletes() const;

    // Opening.
    QCoro::Task<ConversationSummary> conversationForChat(ConversationSummary row);
    QCoro::Task<void> refreshOpenedTeam(ConversationSummary row, QString teamId);
    std::optional<ConversationSummary> rowMatching(const ConversationSummary &row) const;
    QCoro::Task<void> dropDissolved(ConversationSummary row);
    void rememberOpenedPeerName(const ConversationSummary &row, const ConversationSummary &chatRow);
    void clearUnreadLocal(const ConversationSummary &row, const ConversationSummary &chatRow);
    void rememberClear(qint64 id, std::optional<Instant> at, std::optional<QString> imId,
                       std::optional<QString> peerKey);

    // Team events and exits.
    QCoro::Task<void> onTeamEvent(TeamRefresh event);
    QCoro::Task<void> onExitNotice(TeamExitNotice notice);
    QCoro::Task<void> retireFromEvent(TeamExitNotice notice);
    QCoro::Task<void> reopenTeam(QString teamId);
    QString teamTitle(const QString &teamId) const;
    void onExitLog();
    static QCoro::Task<void> deleteExitedConversation(std::shared_ptr<CoreClient> client, QString token,
                                                      ChatReadProvider *reads, ConversationSummary row);

    // Follow-up work.
    QCoro::Task<void> ensurePersonNames();
    QCoro::Task<void> afterRows();
    QCoro::Task<void> noteLiveKeys(ConversationRows rows);
    QCoro::Task<void> syncHiddenMute(ConversationRows rows);
    QCoro::Task<void> hydrateTeams(ConversationRows rows);
    void flushPendingCloudDeletes();
    void noteIncomingSounds(const ConversationRows &rows);
    QCoro::Task<void> cueMessage(ConversationSummary row);

    InboxPageArgs args_;
    InboxServices services_;
    InboxScreen screen_;
    std::unique_ptr<LocalConversationTable> table_;
    bool started_ = false;
    bool ended_ = false;

    QMap<QString, TeamProfile> teamProfiles_;
    TeamHydrateMisses hydrateMisses_;
    bool loading_ = true;
    std::optional<QString> error_;
    std::unique_ptr<Timer> pollTimer_;
    std::optional<Instant> lastRefreshSignalAt_;
    bool reloading_ = false;
    bool reloadAgain_ = false;
    int reloadsStarted_ = 0;
    bool stickTopsRestored_ = false;
    QSet<qint64> pendingHideIds_;
    QHash<qint64, QString> pendingHideKeys_;
    QSet<qint64> settledHideIds_;
    bool pointerDown_ = false;
    QHash<qint64, bool> stickOverrides_;
    QHash<qint64, bool> muteOverrides_;
    UnreadHoldMap holds_;
    bool holdsRestored_ = false;
    bool diffDeferred_ = false;
    std::optional<ConversationTableDiff> deferredDiff_;
    QHash<QString, Instant> hiddenMuteStamps_;
    QHash<QString, bool> hiddenLastMuted_;
    bool teamGateOpen_ = false;
    std::unique_ptr<Timer> teamGateTimer_;
    bool soundsPrimed_ = false;
    // The rows of the last painted change, by id and by IM conversation id (first of each).
    QHash<qint64, ConversationRow> soundById_;
    QHash<QString, ConversationRow> soundByIm_;
    bool personNamesLoaded_ = false;
    bool foreground_ = true;

    quint64 readsListener_ = 0;
    bool readsListening_ = false;
    quint64 muteTicket_ = 0;
    quint64 openTicket_ = 0;
    QList<QMetaObject::Connection> connections_;
};

} // namespace orvane
