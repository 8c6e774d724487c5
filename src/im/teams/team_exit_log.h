#pragma once

#include "core/base/time_source.h"
#include "core/records/conversation_summary.h"
#include "im/teams/team_exit_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class StoreWriteChain;
class AccountTextStore;
using TeamExitStore = AccountTextStore;

// The team exit ledger: per bound account, which teams the user no longer belongs to and
// a history of what happened to them (and of team activity). Every change runs through
// one serial queue and is persisted as one text. Work that arrives before an account is
// bound waits in memory and is applied at the bind. Announces changes through changed()
// and sends newly absorbed exits on TeamExitHub.
class TeamExitLog : public QObject
{
    Q_OBJECT
public:
    explicit TeamExitLog(QObject *parent = nullptr);
    // The seen mark is dated on this clock.
    explicit TeamExitLog(const Clock &clock, QObject *parent = nullptr);
    ~TeamExitLog() override;

    // The process-wide ledger, created on first use.
    static TeamExitLog &instance();

    // Binds the ledger to an account (an empty id is the guest) and applies the queued
    // work. A given store replaces the current one for this and later binds.
    QCoro::Task<void> bind(QString accountId, std::shared_ptr<TeamExitStore> store = nullptr);
    // Absorbs the exits the offline reconciliation found; `confirmed` when they come from
    // the cloud's conversation list. Answers whether a history line was added.
    QCoro::Task<bool> noteEnded(QList<TeamExitNotice> notices, bool confirmed);
    // Adds an activity line (joined, transferred, manager); other kinds are ignored.
    QCoro::Task<void> noteActivity(TeamHistoryEntry entry);
    // Applies one exit the user saw happen (a leave, a kick, a dissolution): the team is
    // hidden and, for a dissolution or a kick, gets a history line. Answers whether a line
    // was added. Waits for the bind when unbound.
    QCoro::Task<bool> retire(TeamExitNotice notice);
    // Forgets that the team was left: its conversation shows again.
    QCoro::Task<void> reopen(QString teamId);
    // Everything in the history counts as read from now on (only while bound).
    QCoro::Task<void> markHistorySeen();
    // Removes the history lines of one team and kind; answers whether any went.
    QCoro::Task<bool> dismissHistory(TeamExitKind kind, QString teamId);

    // Unbinds at once (signing out): the ledger forgets the account's state and every piece
    // of work that has not run yet, so none of it reaches the next account bound.
    void detach();

    // The history, newest first.
    QList<TeamHistoryEntry> history() const;
    // Whether the team is retired (its conversation is hidden).
    bool blocks(const QString &teamId) const;
    // Whether the row is a team row of a retired team.
    bool blocksRow(const ConversationSummary &row, const QString &selfAccountId) const;
    // History entries newer than the seen mark; all of them without a mark.
    int unreadHistoryCount() const;
    std::optional<qint64> seenMark() const { return seenMark_; }
    // How many binds were asked for so far: a holder that bound the ledger detaches it only
    // while nobody has bound it since.
    quint64 bindCount() const { return bindCount_; }
    bool isBound() const { return bound_; }
    bool isLoaded() const { return loaded_; }
    int queuedCount() const
    {
        return queuedReconciles_.size() + queuedNotices_.size() + queuedActivity_.size();
    }

    // Unbound, the queues keep at most this many items each (the oldest go first).
    static constexpr int kMaxQueued = 1000;

Q_SIGNALS:
    void changed();

private:
    struct PendingReconcile
    {
        TeamExitNotice notice;
        bool confirmed = false;
    };
    struct Applied
    {
        bool added = false;
        bool changed = false;
    };
    struct Absorbed
    {
        bool added = false;
        bool changed = false;
        std::optional<TeamExitNotice> toEmit;
    };

    // Runs a job unless the ledger was detached after it was asked for.
    QCoro::Task<void> queued(std::function<QCoro::Task<void>()> job);
    QCoro::Task<void> bindJob(QString accountId, std::shared_ptr<TeamExitStore> store);
    QCoro::Task<void> retireJob(TeamExitNotice notice, std::shared_ptr<bool> added);
    QCoro::Task<void> reopenJob(QString teamId);
    QCoro::Task<void> markSeenJob();
    QCoro::Task<void> dismissJob(TeamExitKind kind, QString teamId, std::shared_ptr<bool> removed);
    QCoro::Task<void> noteEndedJob(QList<TeamExitNotice> notices, bool confirmed, std::shared_ptr<bool> added);
    QCoro::Task<void> noteActivityJob(TeamHistoryEntry entry);
    QCoro::Task<void> appendActivity(TeamHistoryEntry entry);
    QCoro::Task<void> persist();
    Applied applyNotice(const TeamExitNotice &notice);
    Absorbed absorbReconcile(const TeamExitNotice &notice, bool confirmed);
    void loadLedger(const std::optional<QString> &text, std::optional<qint64> keptSeen, bool *rewrite);
    static void emitNotices(const QList<TeamExitNotice> &notices);

    const Clock &clock_;
    std::shared_ptr<TeamExitStore> store_;
    std::unique_ptr<StoreWriteChain> jobs_;
    std::optional<QString> accountId_;
    bool bound_ = false;
    bool loaded_ = false;
    quint64 generation_ = 0; // moves on at every detach
    quint64 bindCount_ = 0;
    QSet<QString> retired_;
    QList<TeamHistoryEntry> history_;
    std::optional<qint64> seenMark_;
    QMap<QString, QString> pendingNames_;
    QList<PendingReconcile> queuedReconciles_;
    QList<TeamExitNotice> queuedNotices_;
    QList<TeamHistoryEntry> queuedActivity_;
};

} // namespace orvane
