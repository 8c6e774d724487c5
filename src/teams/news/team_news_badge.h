#pragma once

#include "core/base/app_lifecycle.h"
#include "teams/news/team_news_loader.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;
class TeamExitLog;
class Timer;
class TimerSource;

// The team-news count: requests to join the user's teams that wait, plus the lines of the team
// history not seen yet. Bound, it reloads every 30 s while the program is in front, and at
// once when it comes back. Overlapping refreshes collapse into one follow-up load, and a count
// published by the news page (or an unbind) wins over a load that started before it.
class TeamNewsBadge final : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QList<TeamNewsGroup>>()>;

    static constexpr std::chrono::milliseconds kPollPeriod{30'000};

    // Reads the history count of `ledger`.
    explicit TeamNewsBadge(TeamExitLog &ledger, QObject *parent = nullptr);
    ~TeamNewsBadge() override;

    // The process-wide badge over the process-wide ledger, created on first use: the rail, the
    // news page and the signed-in home all speak of the one count.
    static TeamNewsBadge &instance();

    int count() const { return count_; }
    int pendingCount() const { return pending_; }
    bool bound() const { return bound_; }
    bool loading() const { return loading_; }
    bool polling() const;
    quint64 generation() const { return generation_; }
    // How many binds were asked for so far: a holder unbinds only while nobody bound since.
    quint64 bindCount() const { return bindCount_; }

    // Binds to the account and refreshes. `bindLedger` false leaves the ledger to a caller that
    // holds it already (the signed-in home): binding it again here would keep that holder from
    // detaching it when the session ends. A second bind replaces the account.
    void bind(QString accid, std::shared_ptr<CoreClient> client, QString token, TimerSource &timers,
              bool bindLedger = true);
    // The same with a loader of its own.
    void bindLoader(QString accid, Loader loader, TimerSource &timers, bool bindLedger = true);
    void unbind();
    // One load unless unbound; a request during a load runs one more after it. Never fails.
    QCoro::Task<void> refresh();
    // The news page's own pending count: the count shows it (with the unseen history) and a
    // load that is running is dropped.
    void publish(int pendingCount);
    // Hidden, paused and detached stop the poll; resumed restarts it with a refresh; inactive
    // (a focus change) changes nothing.
    void didChangeAppLifecycleState(AppLifecycleState state);

Q_SIGNALS:
    void countChanged(int count);

private:
    void armTimer();
    void emitCount();

    TeamExitLog &ledger_;
    Loader loader_;
    TimerSource *timers_ = nullptr;
    std::unique_ptr<Timer> timer_;
    QMetaObject::Connection historyLink_;
    int count_ = 0;
    int pending_ = 0;
    bool bound_ = false;
    bool loading_ = false;
    bool again_ = false;
    quint64 generation_ = 0;
    quint64 bindCount_ = 0;
    // The ledger's bind count after our own bind; none when the ledger is someone else's.
    std::optional<quint64> ledgerBind_;
};

// Runs a badge's lifecycle from a window: hidden to the tray or minimised is "hidden", shown
// again is "resumed". A change of the application's focus alone is no change here.
class TeamNewsWindowWatch final : public QObject
{
    Q_OBJECT
public:
    TeamNewsWindowWatch(QWidget *window, TeamNewsBadge &badge, QObject *parent = nullptr);

    static AppLifecycleState stateFor(bool visible, bool minimised);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    QPointer<TeamNewsBadge> badge_;
    AppLifecycleState last_;
};

} // namespace orvane
