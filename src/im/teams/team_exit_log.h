#pragma once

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

    // The history, newest first.
    QList<TeamHistoryEntry> history() const;
    // Whether the team is retired (its conversation is hidden).
    bool blocks(const QString &teamId) const;
    bool isBound() const { return bound_; }
    bool isLoaded() const { return loaded_; }
    int queuedCount() const { return queuedReconciles_.size() + queuedActivity_.size(); }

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

    QCoro::Task<void> bindJob(QString accountId, std::shared_ptr<TeamExitStore> store);
    QCoro::Task<void> noteEndedJob(QList<TeamExitNotice> notices, bool confirmed, std::shared_ptr<bool> added);
    QCoro::Task<void> noteActivityJob(TeamHistoryEntry entry);
    QCoro::Task<void> appendActivity(TeamHistoryEntry entry);
    QCoro::Task<void> persist();
    Applied applyNotice(const TeamExitNotice &notice);
    Absorbed absorbReconcile(const TeamExitNotice &notice, bool confirmed);
    void loadLedger(const std::optional<QString> &text, std::optional<qint64> keptSeen, bool *rewrite);
    static void emitNotices(const QList<TeamExitNotice> &notices);

    std::shared_ptr<TeamExitStore> store_;
    std::unique_ptr<StoreWriteChain> jobs_;
    std::optional<QString> accountId_;
    bool bound_ = false;
    bool loaded_ = false;
    QSet<QString> retired_;
    QList<TeamHistoryEntry> history_;
    std::optional<qint64> seenMark_;
    QMap<QString, QString> pendingNames_;
    QList<PendingReconcile> queuedReconciles_;
    QList<TeamHistoryEntry> queuedActivity_;
};

} // namespace orvane
