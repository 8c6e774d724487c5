/*
 * Takes a team creation from the button press to a new conversation, or to an error with a
 * countdown. submit checks the name, starts the time limit and awaits the server; settle handles
 * the answer, while reachLimit ends the attempt if the timer fires first. Failure and time-out
 * both start the countdown that tick runs. Attempt numbers tell a late failure from the current
 * one, and changed tells the page to redraw.
 */
#include "teams/create/create_team_state.h"

#include "core/api/core_client.h"
#include "core/records/team_profile.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "sensitive/sensitive_runtime.h"
#include "teams/profile/team_profile_edits.h"

#include <QPointer>

namespace orvane {

ConversationSummary createdTeamConversation(const TeamProfile &team)
{
    ConversationSummary row;
    row.id = team.conversationId;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = team.teamId;
    row.peer.name = team.name;
    // Falls back to the member list when there is no positive count: a count of 0 with 4 listed
    // members gives 4.
    row.peer.memberCount = team.memberCount > 0 ? team.memberCount : int(team.members.size());
    row.peer.avatarUrl = team.avatarUrl;
    row.peer.banStatus = 0;
    row.peer.frozen = false;
    row.unread = 0;
    row.muted = false;
    row.stickTop = false;
    return row;
}

CreateTeamState::CreateTeamState(CreateTeamInputs inputs, QObject *parent) : QObject(parent), inputs_(std::move(inputs))
{
    TimerSource &timers = inputs_.timers ? *inputs_.timers : systemTimers();
    // attempt_ is read when the timer fires, so the limit applies to the newest attempt, for which
    // submit last started the timer.
    limit_ = timers.createTimer([this] { reachLimit(attempt_); });
    ticker_ = timers.createTimer([this] { tick(); });
}

CreateTeamState::~CreateTeamState() = default;

QString CreateTeamState::buttonText() const
{
    if (creating_)
        return QStringLiteral("创建中…");
    if (cooldown_ > 0)
        return QStringLiteral("请 ") + QString::number(cooldown_) + QStringLiteral(" 秒后再试");
    return QStringLiteral("完成(") + QString::number(pickedIds_.size()) + QStringLiteral(")");
}

void CreateTeamState::setPicked(const QList<FriendInfo> &picked)
{
    picked_ = picked;
    pickedIds_.clear();
    for (const FriendInfo &person : picked)
        pickedIds_.append(person.accid);
    Q_EMIT changed();
}

QCoro::Task<void> CreateTeamState::submit()
{
    // After a success canSubmit() is true again, so done_ is what keeps another press from making
    // a second team.
    if (!canSubmit() || done_ || !inputs_.screens.client)
        co_return;
    const QString name = teamName();
    SensitiveRuntime &sensitive = inputs_.sensitive ? *inputs_.sensitive : SensitiveRuntime::instance();
    // The name is checked before the attempt number, the timer or the cooldown is touched, so a
    // refused name costs no wait.
    if (const std::optional<QString> refusal = teamEditRefusal(name, QString(), sensitive)) {
        error_ = *refusal;
        Q_EMIT changed();
        co_return;
    }
    QPointer<CreateTeamState> self(this);
    const quint64 attempt = ++attempt_;
    creating_ = true;
    error_.reset();
    limit_->start(kCreateLimit);
    Q_EMIT changed();
    // The copy keeps the client alive through the wait, even if this state and its inputs are
    // destroyed meanwhile.
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QStringList members = memberIds();
    std::optional<TeamProfile> team;
    std::exception_ptr failure;
    try {
        team = co_await client->createTeam(token, name, members);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->settle(attempt, team, failure);
}

void CreateTeamState::settle(quint64 attempt, const std::optional<TeamProfile> &team, const std::exception_ptr &failure)
{
    // Once one attempt has made a team, answers to the others are dropped, so created is emitted
    // at most once.
    if (done_)
        return;
    if (team) {
        // Also an answer that came after its limit: the team exists, so it opens and the
        // time-out's text and wait go.
        done_ = true;
        limit_->stop();
        ticker_->stop();
        creating_ = false;
        cooldown_ = 0;
        error_.reset();
        Q_EMIT changed();
        Q_EMIT created(createdTeamConversation(*team));
        return;
    }
    // A failure after the limit, or of an attempt a newer one replaced, was already told.
    if (attempt != attempt_ || timedOut_ == attempt)
        return;
    // Example: attempt 1 runs out of time and sets timedOut_ to 1; when its failure arrives later
    // it returns above, so the countdown is not started afresh.
    limit_->stop();
    QString text = presentError(failure);
    try {
        // Rethrown just to read the status of a CoreException; other failures keep the text from
        // presentError.
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        if (core.status() == 500 || core.status() == 414)
            text = kTooFrequent + text;
    } catch (...) {
    }
    creating_ = false;
    error_ = text;
    startCooldown();
    Q_EMIT changed();
}

void CreateTeamState::reachLimit(quint64 attempt)
{
    // An attempt that settle has already ended has creating_ false, so a late timer changes
    // nothing.
    if (!creating_ || attempt != attempt_)
        return;
    timedOut_ = attempt;
    creating_ = false;
    error_ = kTimedOut;
    startCooldown();
    Q_EMIT changed();
}

void CreateTeamState::startCooldown()
{
    cooldown_ = kCooldownSeconds;
    ticker_->start(std::chrono::seconds(1));
}

void CreateTeamState::tick()
{
    // The timer is started again for each further second. The button counts 10, 9 and so on down
    // to 1; the tick at 1 sets 0, which lets canSubmit() pass again.
    if (cooldown_ > 1) {
        --cooldown_;
        ticker_->start(std::chrono::seconds(1));
    } else {
        cooldown_ = 0;
    }
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_create_team_state.cpp"
