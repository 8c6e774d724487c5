#pragma once

#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"
#include "im/housekeeping/stale_purge_codec.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AccountTextStore;
using StaleTeamPurgeStore = AccountTextStore;
class StoreWriteChain;

struct StaleTeamPurgeSettings
{
    std::chrono::milliseconds firstDelay{2000};
    int delayFactor = 2;
    std::chrono::milliseconds longestDelay{32000};
    int maxAttempts = 5;
    const Clock *clock = &systemClock();
};

// The schedule of local purges of conversations of teams the user no longer belongs to:
// per IM conversation id, how often the purge failed and when it may be tried again; it
// gives up after the fifth failure and remembers conversations the SDK reports as gone.
// Slots are kept per account; marks of stale conversations and their teams live in memory.
// The schedule must outlive the calls it is given.
class StaleTeamPurgeSchedule
{
public:
    using StoreFactory = std::function<std::shared_ptr<StaleTeamPurgeStore>()>;

    explicit StaleTeamPurgeSchedule(StaleTeamPurgeSettings settings = {}, StoreFactory makeStore = {});
    ~StaleTeamPurgeSchedule();

    // Binds the account after every earlier bind (loads its slots once); a failed load
    // leaves the schedule working in memory only.
    QCoro::Task<void> ensureAccount(QString accountId);

    void noteNim(const QString &nimId);
    bool allow(const QString &nimId) const;
    // Counts a failed purge; true when the slot gave up for good.
    bool fail(const QString &nimId);
    // The SDK reports the conversation as not existing (191006).
    void absent(const QString &nimId);
    void succeed(const QString &nimId);
    bool hasOpenAttempt(const QString &nimId) const;
    bool isTerminal(const QString &nimId) const;
    // Drops everything about a team that is joined again.
    void forgetTeam(const QString &teamId);
    bool matchesConversation(const ConversationSummary &row, const QString &accountId) const;

    std::optional<StalePurgeRecord> slot(const QString &nimId) const;
    bool isBound() const { return bound_; }
    // Completes when every save queued so far has run.
    QCoro::Task<void> saved();

private:
    QCoro::Task<void> bind(QString accountId);
    void clearMemory();
    void touch();
    Instant now() const { return settings_.clock->nowMicros(); }

    StaleTeamPurgeSettings settings_;
    StoreFactory makeStore_;
    std::shared_ptr<StaleTeamPurgeStore> store_;
    std::optional<QString> account_;
    bool bound_ = false;
    bool merging_ = false;             // a bind's load is under way
    bool touchedWhileMerging_ = false; // a change waits for the merge to be saved
    std::unique_ptr<StoreWriteChain> binds_;
    std::unique_ptr<StoreWriteChain> saves_;
    QMap<QString, StalePurgeRecord> slots_;
    QSet<QString> marks_;
    QSet<QString> teamMarks_;
};

// The process-wide schedule, created on first use.
StaleTeamPurgeSchedule &staleTeamPurge();

// Whether the purge of the conversation is finished for good: its slot gave up, or no
// attempt is open and the registered stale-team controller (loaded) holds its team.
bool staleNimSettled(const StaleTeamPurgeSchedule &schedule, const QString &nimId);
bool staleNimSettled(const QString &nimId);

// Records the outcome of one purge attempt (`failure` is the failure's text, none on
// success), writes the schedule's log lines through `log`, and completes once the outcome
// is stored.
QCoro::Task<void> finishStaleLocalPurge(StaleTeamPurgeSchedule *schedule, bool alreadyGone,
                                        std::optional<QString> failure, std::function<void(QString)> log,
                                        QString nimId);
QCoro::Task<void> finishStaleLocalPurge(bool alreadyGone, std::optional<QString> failure,
                                        std::function<void(QString)> log, QString nimId);

} // namespace orvane
