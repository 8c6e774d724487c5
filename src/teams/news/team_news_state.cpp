/*
 * Loads the managed teams with their pending requests, mirrors the history from the ledger and
 * carries out decisions on single requests. Opening starts the acknowledgement and the load side
 * by side; a finished load publishes the pending count, then looks up avatars for the history it
 * just took over. The coroutines can outlive the object, so each holds a QPointer to it and checks
 * that after waiting before touching members. Changes reach the view through signals, with
 * failures on a separate one.
 */
#include "teams/news/team_news_state.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/records/team_profile.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "im/teams/team_exit_log.h"
#include "teams/news/team_news_badge.h"

namespace orvane {
namespace {

// Request 42 being accepted gives "accept-42", so the two actions on one request have separate
// keys.
QString teamNewsKey(const QString &action, qint64 applicationId)
{
    return action + QLatin1Char('-') + QString::number(applicationId);
}

QString teamNewsFailureText(const std::exception_ptr &failure)
{
    return redact(presentError(failure));
}

// Scrolled to within this many pixels of the end, the whole history has been seen.
constexpr int kSeenNearEnd = 24;

} // namespace

QString TeamNewsFailure::line() const
{
    return teamName + QStringLiteral(" · ") + actionLabel + QStringLiteral("：") + message;
}

TeamNewsState::TeamNewsState(TeamNewsInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)),
      ledger_(inputs_.ledger ? inputs_.ledger : &TeamExitLog::instance()),
      badge_(inputs_.badge ? inputs_.badge : &TeamNewsBadge::instance())
{
}

TeamNewsState::~TeamNewsState()
{
    // A destructor cannot wait, so the returned task is dropped and the ledger, which this object
    // does not own, carries on with it.
    if (ledger_)
        [[maybe_unused]] auto seen = ledger_->markHistorySeen();
}

void TeamNewsState::open()
{
    // Connected before the two calls below, so that a ledger change they cause already reaches
    // onHistory.
    if (ledger_)
        connect(ledger_, &TeamExitLog::changed, this, &TeamNewsState::onHistory);
    ackHistory();
    load();
}

// Looks for both keys of the request, which is how decide refuses a reject while an accept of the
// same request is still running.
std::optional<QString> TeamNewsState::busyAction(qint64 applicationId) const
{
    for (const QString &action : {QStringLiteral("accept"), QStringLiteral("reject")})
        if (busy_.contains(teamNewsKey(action, applicationId)))
            return action;
    return std::nullopt;
}

std::optional<QString> TeamNewsState::avatarOf(const QString &teamId) const
{
    // An address fetched by fillAvatars wins over the one the group list carries.
    const QString known = avatars_.value(teamId);
    if (!known.isEmpty())
        return known;
    for (const TeamNewsGroup &group : groups_) {
        const QString url = group.avatarUrl.value_or(QString()).trimmed();
        if (group.teamId == teamId && !url.isEmpty())
            return url;
    }
    return std::nullopt;
}

void TeamNewsState::publishPending()
{
    if (badge_)
        badge_->publish(teamNewsPendingCount(groups_));
}

QCoro::Task<void> TeamNewsState::load()
{
    QPointer<TeamNewsState> self(this);
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // Copied into the coroutine before the first wait, since inputs_ goes away with the object.
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const SessionInfo session = inputs_.screens.session;
    const bool bindLedger = inputs_.bindLedger;
    QPointer<TeamExitLog> ledger = ledger_;
    QList<TeamNewsGroup> groups;
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        groups = co_await loadManagedTeamNews(session.accid, session.token, client);
        // Binding comes before marking as seen, so the mark falls on the ledger of this session's
        // account.
        if (bindLedger && ledger)
            co_await ledger->bind(session.accid);
        if (!self)
            co_return;
        if (ledger)
            co_await ledger->markHistorySeen();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed load still counts the history as seen; only the groups depend on the server's
        // answer.
        if (ledger)
            [[maybe_unused]] auto seen = ledger->markHistorySeen();
        if (!self)
            co_return;
        // groups_ and loaded_ stay as they were, so a failed reload keeps the requests from the
        // last good one.
        self->error_ = teamNewsFailureText(failure);
        self->loading_ = false;
        Q_EMIT self->changed();
        co_return;
    }
    if (!self)
        co_return;
    self->groups_ = std::move(groups);
    self->loaded_ = true;
    self->history_ = ledger ? ledger->history() : QList<TeamHistoryEntry>{};
    self->loading_ = false;
    self->publishPending();
    Q_EMIT self->changed();
    // Runs last because it picks its teams from history_ and first tries the avatars in groups_,
    // both set above.
    self->fillAvatars();
}

QCoro::Task<void> TeamNewsState::ackHistory()
{
    QPointer<TeamNewsState> self(this);
    QPointer<TeamExitLog> ledger = ledger_;
    if (!ledger)
        co_return;
    co_await ledger->markHistorySeen();
    // The badge drops the lines just seen (it follows the ledger). Our own pending count goes
    // out only once it is known: an empty list before the first load would clear the badge's
    // count, and keep it cleared when the page closes before its load ends.
    if (self && self->loaded_)
        self->publishPending();
}

void TeamNewsState::onHistory()
{
    if (!ledger_)
        return;
    history_ = ledger_->history();
    Q_EMIT changed();
    // Acknowledging only when something is unread keeps a change that leaves nothing unread from
    // starting another round.
    if (ledger_->unreadHistoryCount() > 0)
        ackHistory();
}

// Collects each team without a known avatar once, however many lines it has, and asks for them one
// after another. The finds are stored together at the end, so the view gets one change signal and
// not one per team.
QCoro::Task<void> TeamNewsState::fillAvatars()
{
    QPointer<TeamNewsState> self(this);
    QStringList missing;
    for (const TeamHistoryEntry &entry : std::as_const(history_))
        if (!avatarOf(entry.teamId) && !missing.contains(entry.teamId))
            missing.append(entry.teamId);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    if (!client)
        co_return;
    QHash<QString, QString> found;
    for (const QString &teamId : std::as_const(missing)) {
        // Caught inside the loop, so one team that fails does not stop the lookups after it.
        try {
            const TeamProfile team = co_await client->getTeam(token, teamId);
            const QString url = team.avatarUrl.value_or(QString()).trimmed();
            if (!url.isEmpty())
                found.insert(teamId, url);
        } catch (...) {
            // A face is a nicety: the line keeps its letter.
        }
        if (!self)
            co_return;
    }
    if (found.isEmpty() || !self)
        co_return;
    self->avatars_.insert(found);
    Q_EMIT self->changed();
}

// Takes its arguments by value, since the coroutine still reads them after the caller has gone on.
// The row leaves its group only once the decision succeeds; on failure it stays and can be decided
// again.
QCoro::Task<void> TeamNewsState::decide(QString teamId, TeamJoinApplication application, QString action)
{
    if (busyAction(application.id))
        co_return;
    QPointer<TeamNewsState> self(this);
    const QString key = teamNewsKey(action, application.id);
    busy_.insert(key);
    Q_EMIT changed();
    // The name is taken before the wait, as a reload may replace the groups meanwhile; the id
    // stands in when no group matches.
    QString teamName = teamId;
    for (const TeamNewsGroup &group : std::as_const(groups_))
        if (group.teamId == teamId)
            teamName = group.name;
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        co_await decideTeamJoin(client, inputs_.screens.session.token, teamId, application, action,
                                inputs_.decideOnCloud);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->busy_.remove(key);
    if (failure) {
        QString message = teamNewsFailureText(failure);
        if (message.trimmed().isEmpty())
            message = QStringLiteral("操作失败，请重试");
        // The busy mark is gone and announced before the failure is noted, so the row is idle
        // again when a dialog opens.
        Q_EMIT self->changed();
        self->noteFailure({0, teamName,
                           action == QLatin1String("reject") ? QStringLiteral("拒绝") : QStringLiteral("通过"),
                           message});
        co_return;
    }
    // A group whose last request goes stays in the list with no rows, so empty() does not turn
    // true through a decision.
    for (TeamNewsGroup &group : self->groups_) {
        if (group.teamId == teamId)
            group.pending.removeIf([&application](const TeamJoinApplication &row) { return row.id == application.id; });
    }
    self->publishPending();
    Q_EMIT self->changed();
}

void TeamNewsState::noteFailure(TeamNewsFailure failure)
{
    failure.seq = ++seq_;
    failures_.append(std::move(failure));
    Q_EMIT failuresChanged();
    if (!dialogOpen_) {
        // Set before the signal, so further failures only join the list until
        // setFailureDialogOpen(false) is called.
        dialogOpen_ = true;
        Q_EMIT failureDialogWanted();
    }
}

QCoro::Task<void> TeamNewsState::dropHistory(TeamHistoryEntry entry)
{
    QPointer<TeamNewsState> self(this);
    QPointer<TeamExitLog> ledger = ledger_;
    if (!ledger)
        co_return;
    co_await ledger->dismissHistory(entry.kind, entry.teamId);
    if (!self || !ledger)
        co_return;
    // Read back from the ledger, not edited here, because one call can remove several lines.
    self->history_ = ledger->history();
    Q_EMIT self->changed();
}

void TeamNewsState::historyScrolled(int maximum, int value)
{
    if (!ledger_)
        return;
    // With a maximum of 500, values from 476 up count as the end; a maximum of 0 means the whole
    // list already fits.
    if (maximum <= 0 || value >= maximum - kSeenNearEnd)
        [[maybe_unused]] auto seen = ledger_->markHistorySeen();
}

} // namespace orvane

#include "moc_team_news_state.cpp"
