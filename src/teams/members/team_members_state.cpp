/*
 * Loads a team and the viewer's remarks, keeps the batch selection and sends member changes to the
 * server. Whatever alters the team, remarks, mode or selection calls rebuild before it emits
 * changed, because listeners read the finished rows. Changes to one member go through run, which
 * reports by toast and starts a reload, so the list shows the server's answer and is not edited in
 * place. Coroutines can outlive this object; after an await they test a guard and gone() before
 * touching it.
 */
#include "teams/members/team_members_state.h"

#include "core/api/core_client.h"
#include "core/async/one_shot.h"
#include "core/async/sleep.h"
#include "core/base/time_source.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "friends/friend_faces.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/teams/team_events.h"
#include "teams/members/team_member_remarks.h"
#include "teams/profile/team_profile_edits.h"

#include <QPointer>

namespace orvane {
namespace {

using StateGuard = QPointer<TeamMembersState>;

// The co_return, though not reached, makes this a coroutine. The exception is therefore stored in
// the task and comes out where run awaits it, so a missing client is reported by toast like a
// failed request instead of throwing at the call.
QCoro::Task<void> membersNoClient()
{
    throw StateError(QStringLiteral("缺少服务端连接"));
    co_return;
}

} // namespace

TeamMembersState::TeamMembersState(TeamMembersInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs))
{
    // An id that has no canonical form is used trimmed. onTeamEvent compares events with this
    // value, not with the id passed in.
    teamId_ = canonicalTeamId(inputs_.teamId, inputs_.screens.session.accid).value_or(inputs_.teamId.trimmed());
    if (inputs_.teamEvents)
        connect(inputs_.teamEvents, &TeamEventSource::events, this,
                [this](const TeamRefresh &refresh) { onTeamEvent(refresh); });
}

TeamMembersState::~TeamMembersState()
{
    // A retry pause still running ends now; its coroutine sees the flag and stops.
    closing_ = true;
    waits_.close();
}

// Worked out from the loaded team on each call, so a role changed by a reload counts at once.
TeamViewer TeamMembersState::viewer() const
{
    return teamViewerOf(team_ ? &*team_ : nullptr, inputs_.screens.session.accid);
}

bool TeamMembersState::cardsEnabled() const
{
    return !teamCardDisabledOf(team_ ? &*team_ : nullptr);
}

QString TeamMembersState::title() const
{
    return teamMembersTitle(team_ ? &*team_ : nullptr);
}

bool TeamMembersState::offersBatch() const
{
    return viewer().staff() && !loading_ && !error_;
}

// The pointer leads into team_ and dies with the next applyLoaded, so it must not be kept across
// an await. Null before the first load and for an account not listed.
const TeamMemberInfo *TeamMembersState::member(const QString &accid) const
{
    if (team_)
        for (const TeamMemberInfo &listed : team_->members)
            if (listed.accid == accid)
                return &listed;
    return nullptr;
}

QString TeamMembersState::label(const TeamMemberInfo &member) const
{
    return teamMemberPageLabel(member, remarks_);
}

QList<TeamMemberMenuEntry> TeamMembersState::menu(const TeamMemberInfo &member) const
{
    return teamMemberMenu(viewer(), member, cardsEnabled());
}

// One load runs at a time. A call during it just leaves a mark and returns without waiting, and
// all such calls together lead to one quiet load afterwards: three events during a load cost one
// more request, not three.
QCoro::Task<void> TeamMembersState::load(bool quiet)
{
    if (loadInFlight_) {
        reloadPending_ = true;
        co_return;
    }
    StateGuard self(this);
    loadInFlight_ = true;
    co_await loadAttempt(quiet);
    if (!self || self->gone())
        co_return;
    // Cleared before the follow-up, which would otherwise take itself for a second load and only
    // set the mark again.
    self->loadInFlight_ = false;
    if (self->reloadPending_) {
        self->reloadPending_ = false;
        co_await self->load(true);
    }
}

// Tries at most twice. A failure worth a retry is followed by a pause and a second load, which is
// quiet so that it doesn't announce loading again; a loading pane already up simply stays. The
// final failure is shown under the caller's own quiet, not that of the retry.
QCoro::Task<void> TeamMembersState::loadAttempt(bool quiet)
{
    StateGuard self(this);
    std::exception_ptr failure = (co_await loadBody(quiet)).failure;
    if (!self || self->gone() || !failure)
        co_return;
    if (!coreFailureWorthRetry(failure)) {
        self->showLoadError(failure, quiet);
        co_return;
    }
    TimerSource &timers = self->inputs_.timers ? *self->inputs_.timers : systemTimers();
    try {
        co_await sleepFor(timers, kRetryPause, &self->waits_);
    } catch (const AbandonedError &) {
        co_return; // the page is going: nothing of it may be touched
    }
    if (!self || self->gone())
        co_return;
    failure = (co_await self->loadBody(true)).failure;
    if (self && !self->gone() && failure)
        self->showLoadError(failure, quiet);
}

QCoro::Task<TeamMembersState::LoadOutcome> TeamMembersState::loadBody(bool quiet)
{
    StateGuard self(this);
    if (!quiet) {
        loading_ = true;
        error_.reset();
        Q_EMIT changed();
    }
    // Copies held by the coroutine, so the requests can finish even if this object goes meanwhile.
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QString teamId = teamId_;
    std::optional<TeamProfile> team;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        team = co_await client->getTeam(token, teamId);
    } catch (...) {
        co_return LoadOutcome{std::current_exception()};
    }
    if (!self || self->gone())
        co_return LoadOutcome{};
    QHash<QString, QString> remarks = co_await loadFriendRemarks(client, token);
    if (!self || self->gone())
        co_return LoadOutcome{};
    // Applied together once both have arrived, so labels don't mix a new team with old remarks.
    self->applyLoaded(std::move(*team), std::move(remarks));
    co_return LoadOutcome{};
}

void TeamMembersState::applyLoaded(TeamProfile team, QHash<QString, QString> remarks)
{
    team_ = std::move(team);
    remarks_ = std::move(remarks);
    loading_ = false;
    error_.reset();
    // Needs the new team in place, since member searches it. Selected accounts that have left the
    // team drop out here, before rebuild reads the selection.
    selected_.removeIf([this](const QString &accid) { return !member(accid); });
    rebuild();
    Q_EMIT changed();
}

void TeamMembersState::showLoadError(const std::exception_ptr &failure, bool quiet)
{
    // A quiet load that fails over a shown list leaves it as it is, without a word.
    if (quiet && team_)
        return;
    error_ = presentError(failure);
    loading_ = false;
    Q_EMIT changed();
}

// An event without a team id, or with an empty one, may concern any team and reloads too; one for
// another team is ignored.
void TeamMembersState::onTeamEvent(const TeamRefresh &refresh)
{
    if (refresh.teamId && !refresh.teamId->isEmpty() && *refresh.teamId != teamId_)
        return;
    load(true);
}

// The input points at this object's own fields, which is enough because it is used up within the
// call. Passing the current rows as the previous ones is what lets unchanged rows keep their
// objects.
void TeamMembersState::rebuild()
{
    TeamMemberRowsInput input;
    input.team = team_ ? &*team_ : nullptr;
    input.viewer = viewer();
    input.remarks = &remarks_;
    input.cardsEnabled = cardsEnabled();
    input.batch = batch_;
    input.selected = &selected_;
    if (const std::shared_ptr<CoreClient> client = inputs_.screens.client)
        input.faceOf = [client](const std::optional<QString> &avatarUrl) { return friendFaceUrl(*client, avatarUrl); };
    rows_ = teamMemberRows(input, rows_);
}

// True means the request went through and this object is still there. The reload is started but
// not waited for, so the caller may go on before the new list arrives.
QCoro::Task<bool> TeamMembersState::run(QCoro::Task<void> request, QString successText)
{
    StateGuard self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->gone())
        co_return false;
    if (failure) {
        Q_EMIT self->toast(presentError(failure));
        co_return false;
    }
    Q_EMIT self->toast(successText);
    self->load();
    co_return true;
}

QCoro::Task<bool> TeamMembersState::remove(QString accid)
{
    const TeamMemberInfo *target = member(accid);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    if (!target || !teamMemberActionable(viewer(), *target))
        co_return false;
    // The text is made before the request, as target may be dangling once it has been awaited.
    const QString text = QStringLiteral("已移出 ") + label(*target);
    co_return co_await run(client ? client->removeTeamMember(inputs_.screens.session.token, teamId_, accid)
                                  : membersNoClient(),
                           text);
}

QCoro::Task<bool> TeamMembersState::setManager(QString accid, bool manager)
{
    const TeamMemberInfo *target = member(accid);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    if (!target || !viewer().owner() || !teamMemberActionable(viewer(), *target))
        co_return false;
    const QString token = inputs_.screens.session.token;
    QCoro::Task<void> request = !client ? membersNoClient()
                                : manager ? client->addTeamManager(token, teamId_, accid)
                                          : client->removeTeamManager(token, teamId_, accid);
    co_return co_await run(std::move(request),
                           manager ? QStringLiteral("已设为管理员") : QStringLiteral("已取消管理员"));
}

QCoro::Task<bool> TeamMembersState::setMuted(QString accid, bool muted)
{
    const TeamMemberInfo *target = member(accid);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    if (!target || !teamMemberActionable(viewer(), *target))
        co_return false;
    const QString text = muted ? QStringLiteral("已禁言 ") + label(*target) : QStringLiteral("已解除禁言");
    co_return co_await run(client ? client->setTeamMemberChatBanned(inputs_.screens.session.token, teamId_, accid,
                                                                    muted)
                                  : membersNoClient(),
                           text);
}

QCoro::Task<bool> TeamMembersState::saveNick(QString accid, QString text)
{
    const TeamMemberInfo *target = member(accid);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    if (!target || !client || !teamMemberActionable(viewer(), *target))
        co_return false;
    const QString token = inputs_.screens.session.token;
    // Only the product server's nickname of the member: the viewer's own row has no menu, so
    // the IM side of the own nickname never applies here.
    TeamNickStep coreStep = [client, token, accid](QString teamId, QString nick) {
        return client->updateTeamNick(token, std::move(teamId), accid, std::move(nick));
    };
    co_return co_await run(commitTeamNick(std::move(coreStep), {}, teamId_, text.trimmed()),
                           QStringLiteral("已更新群昵称"));
}

QCoro::Task<bool> TeamMembersState::transferTo(QString accid)
{
    const TeamMemberInfo *target = member(accid);
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    if (!target || !client || !viewer().owner() || !teamMemberActionable(viewer(), *target))
        co_return false;
    co_return co_await run(client->transferTeamOwner(inputs_.screens.session.token, teamId_, accid),
                           QStringLiteral("已转让群主"));
}

void TeamMembersState::enterBatch()
{
    batch_ = true;
    selected_.clear();
    rebuild();
    Q_EMIT changed();
}

void TeamMembersState::cancelBatch()
{
    batch_ = false;
    selected_.clear();
    rebuild();
    Q_EMIT changed();
}

// Taking a member out works at the limit too. With a limit of ten and ten selected, a tap on one
// of them leaves nine, while a tap on an eleventh shows the toast and changes nothing.
void TeamMembersState::toggleBatch(const QString &accid)
{
    const TeamMemberInfo *target = member(accid);
    if (!batch_ || !target || !teamMemberActionable(viewer(), *target))
        return;
    if (selected_.contains(accid)) {
        selected_.removeOne(accid);
    } else if (selected_.size() < kTeamBatchLimit) {
        selected_.append(accid);
    } else {
        Q_EMIT toast(kTeamBatchLimitText);
        return;
    }
    rebuild();
    Q_EMIT changed();
}

// Gives copies in list order, not in the order tapped. Rights are tested again because a reload
// may have changed roles since the member was selected.
QList<TeamMemberInfo> TeamMembersState::batchRemoveTargets() const
{
    QList<TeamMemberInfo> targets;
    if (!team_)
        return targets;
    const TeamViewer self = viewer();
    for (const TeamMemberInfo &listed : team_->members)
        if (selected_.contains(listed.accid) && teamMemberActionable(self, listed))
            targets.append(listed);
    return targets;
}

QCoro::Task<void> TeamMembersState::applyBatchRemove(QList<TeamMemberInfo> targets)
{
    if (targets.isEmpty() || !team_)
        co_return;
    StateGuard self(this);
    // Everything the loop needs is its own: it goes on when the page closes.
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QString teamId = teamId_;
    QStringList labels;
    // Labels are made up front: the loop may still run when the team and remarks they come from
    // are gone.
    for (const TeamMemberInfo &target : targets)
        labels.append(label(target));
    int removed = 0;
    QStringList failures;
    // One request after another, and a failure doesn't stop the rest. If the second of three
    // fails, removed is 2 and failures has one entry. Batch mode ends afterwards in either case.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        try {
            if (!client)
                throw StateError(QStringLiteral("缺少服务端连接"));
            co_await client->removeTeamMember(token, teamId, targets.at(i).accid);
            ++removed;
        } catch (...) {
            failures.append(labels.at(i) + QStringLiteral("（") + presentError(std::current_exception())
                            + QStringLiteral("）"));
        }
    }
    if (!self || self->gone())
        co_return;
    Q_EMIT self->toast(teamBatchRemoveReport(removed, failures));
    self->cancelBatch();
    self->load();
}

QStringList TeamMembersState::batchMuteTargets() const
{
    return viewer().owner() ? selected_ : QStringList{};
}

// One request covers the whole list, so it succeeds or fails as one. After a failure batch mode
// and the selection stay, and the user can try again; run has already shown the reason.
QCoro::Task<bool> TeamMembersState::applyBatchMute(QStringList accids, bool mute)
{
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    if (accids.isEmpty() || !viewer().owner())
        co_return false;
    StateGuard self(this);
    const QString count = QString::number(accids.size());
    const QString text = mute ? QStringLiteral("已禁言 ") + count + QStringLiteral(" 名成员")
                              : QStringLiteral("已解除 ") + count + QStringLiteral(" 名成员的禁言");
    const bool done = co_await run(client ? client->setTeamMembersChatBanned(inputs_.screens.session.token, teamId_,
                                                                             accids, mute)
                                          : membersNoClient(),
                                   text);
    // Tested again although run did so itself: its false may mean that this object is gone.
    if (!self || self->gone())
        co_return false;
    if (done)
        self->cancelBatch();
    co_return done;
}

} // namespace orvane

#include "moc_team_members_state.cpp"
