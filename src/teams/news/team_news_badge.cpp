/*
 * Keeps one number, the pending join requests plus the unread history lines, and signals when it
 * changes. Binding installs a loader, links the ledger's change signal, arms the poll timer and
 * starts a first refresh; each tick and each return to the front refresh again. A load supplies
 * the pending half and the ledger the other, and emitCount() adds them up. A generation number
 * read before a load and compared after it decides whether its result still counts. The window
 * watch turns show, hide and minimise events into the lifecycle states that stop and restart the
 * timer.
 */
#include "teams/news/team_news_badge.h"

#include "core/base/time_source.h"
#include "im/teams/team_exit_log.h"

#include <QEvent>
#include <QWidget>

namespace orvane {

TeamNewsBadge::TeamNewsBadge(TeamExitLog &ledger, QObject *parent) : QObject(parent), ledger_(ledger) {}

TeamNewsBadge::~TeamNewsBadge() = default;

TeamNewsBadge &TeamNewsBadge::instance()
{
    static TeamNewsBadge *badge = new TeamNewsBadge(TeamExitLog::instance()); // lives as long as the process
    return *badge;
}

bool TeamNewsBadge::polling() const
{
    return timer_ && timer_->isActive();
}

void TeamNewsBadge::bind(QString accid, std::shared_ptr<CoreClient> client, QString token, TimerSource &timers,
                         bool bindLedger)
{
    // The lambda copies accid, so it has to be built before the next statement moves the string
    // away.
    Loader loader = [accid, client, token] { return loadManagedTeamNews(accid, token, client); };
    bindLoader(std::move(accid), std::move(loader), timers, bindLedger);
}

void TeamNewsBadge::bindLoader(QString accid, Loader loader, TimerSource &timers, bool bindLedger)
{
    ++bindCount_;
    loader_ = std::move(loader);
    timers_ = &timers;
    bound_ = true;
    if (!historyLink_)
        historyLink_ = connect(&ledger_, &TeamExitLog::changed, this, [this] { emitCount(); });
    if (bindLedger) {
        [[maybe_unused]] auto binding = ledger_.bind(std::move(accid));
        // Read after our own bind. If 5 is kept here and unbind() finds 6, someone else has bound
        // since and the ledger stays attached.
        ledgerBind_ = ledger_.bindCount();
    } else {
        ledgerBind_.reset();
    }
    armTimer();
    refresh();
}

void TeamNewsBadge::unbind()
{
    ++generation_;
    timer_.reset();
    loader_ = nullptr;
    bound_ = false;
    again_ = false;
    pending_ = 0;
    if (historyLink_) {
        disconnect(historyLink_);
        historyLink_ = {};
    }
    // Only a ledger this badge bound, and nobody has bound since.
    if (ledgerBind_ && ledger_.bindCount() == *ledgerBind_)
        ledger_.detach();
    ledgerBind_.reset();
    // Zero is sent directly: emitCount() would add the unread lines of a ledger that another
    // holder may still have bound.
    if (count_ != 0) {
        count_ = 0;
        Q_EMIT countChanged(0);
    }
}

QCoro::Task<void> TeamNewsBadge::refresh()
{
    if (!loader_)
        co_return;
    if (loading_) {
        again_ = true;
        co_return;
    }
    QPointer<TeamNewsBadge> self(this);
    loading_ = true;
    const quint64 generation = generation_;
    // The copy lives in the coroutine frame, so a loader that is itself a coroutine keeps its
    // captures when unbind() or a new bind replaces loader_.
    Loader loader = loader_;
    std::optional<int> pending;
    try {
        pending = teamNewsPendingCount(co_await loader());
    } catch (...) {
        // The count keeps its value; the next tick tries again.
    }
    if (!self)
        co_return;
    // A load begun at generation 3 is dropped if publish() or unbind() has moved it to 4.
    if (pending && generation == generation_) {
        pending_ = *pending;
        emitCount();
    }
    // Cleared before the follow-up, which would otherwise see a load running and only set again_.
    loading_ = false;
    if (again_) {
        again_ = false;
        if (loader_)
            co_await refresh();
    }
}

void TeamNewsBadge::publish(int pendingCount)
{
    ++generation_;
    pending_ = std::max(0, pendingCount);
    emitCount();
}

void TeamNewsBadge::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Resumed:
        armTimer();
        refresh();
        break;
    case AppLifecycleState::Paused:
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Detached:
        timer_.reset();
        break;
    case AppLifecycleState::Inactive:
        break;
    }
}

void TeamNewsBadge::armTimer()
{
    timer_.reset();
    if (!bound_ || !loader_ || !timers_)
        return;
    timer_ = timers_->createTimer([this] {
        // One shot at a time: each tick arms the next.
        if (timer_)
            timer_->start(kPollPeriod);
        // The timer is already rearmed, so a slow or failing load does not hold up the next tick.
        refresh();
    });
    timer_->start(kPollPeriod);
}

void TeamNewsBadge::emitCount()
{
    const int value = std::max(0, pending_) + std::max(0, ledger_.unreadHistoryCount());
    if (value == count_)
        return;
    // Stored before the signal, so a slot that calls count() reads the new value.
    count_ = value;
    Q_EMIT countChanged(value);
}

TeamNewsWindowWatch::TeamNewsWindowWatch(QWidget *window, TeamNewsBadge &badge, QObject *parent)
    : QObject(parent), window_(window), badge_(&badge),
      last_(stateFor(window && window->isVisible(), window && window->isMinimized()))
{
    if (window)
        window->installEventFilter(this);
}

AppLifecycleState TeamNewsWindowWatch::stateFor(bool visible, bool minimised)
{
    // Qt still reports a minimised window as visible, hence both tests.
    return visible && !minimised ? AppLifecycleState::Resumed : AppLifecycleState::Hidden;
}

bool TeamNewsWindowWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && badge_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange: {
            const AppLifecycleState now = stateFor(window_->isVisible(), window_->isMinimized());
            if (now != last_) {
                last_ = now;
                badge_->didChangeAppLifecycleState(now);
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane

#include "moc_team_news_badge.cpp"
