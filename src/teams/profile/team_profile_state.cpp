/*
 * Holds the state behind a team profile card and runs its actions, reporting back through changed,
 * toast and closeRequested. load() fills in the team and then the quota requests, with a
 * generation counter that lets just the newest load write. Edits of the profile, nickname, owner
 * or the team's existence start a request and pass it to run(), which toasts the outcome and
 * reloads on success, so the card shows the server's answer and not a local guess. The card can be
 * destroyed during any wait, so coroutines check a QPointer before they touch the state again.
 */
#include "teams/profile/team_profile_state.h"

#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_hub.h"
#include "im/teams/team_ops.h"

#include "im/teams/team_exit_rows.h"

#include <QPointer>

namespace orvane {
namespace {

const QString kLeftText = QStringLiteral("已退出群聊");

QCoro::Task<void> teamOpsMissing(QString what)
{
    throw StateError(what);
    // Not reached, yet it makes this function a coroutine, so the StateError travels in the task
    // and surfaces where that is awaited instead of escaping at the call.
    co_return;
}

} // namespace

TeamProfileState::TeamProfileState(TeamProfileInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs))
{
    if (inputs_.teamEvents)
        connect(inputs_.teamEvents, &TeamEventSource::events, this,
                [this](const TeamRefresh &refresh) { onTeamEvent(refresh); });
}

TeamProfileState::~TeamProfileState() = default;

bool TeamProfileState::selfIsStaff() const
{
    const QString role = selfRole();
    return role == QLatin1String("owner") || role == QLatin1String("manager");
}

QList<TeamMemberInfo> TeamProfileState::cardMembers() const
{
    return team_ ? teamCardMembers(team_->members) : QList<TeamMemberInfo>{};
}

TeamStripPlan TeamProfileState::stripPlan() const
{
    return teamStripPlan(team_ ? int(team_->members.size()) : 0, canInvite(), expanded_);
}

TeamProfileState::MemberTap TeamProfileState::memberTap(const TeamMemberInfo &member) const
{
    // The own tile and the owner are tested first, so closed member cards don't block the nickname
    // editor.
    if (member.accid == selfAccid() || selfIsOwner())
        return MemberTap::EditNick;
    return teamCardDisabledOf(teamOrNull()) ? MemberTap::Nothing : MemberTap::OpenProfile;
}

std::optional<QString> TeamProfileState::hiddenKey() const
{
    return hiddenConversationKeyForPeer(inputs_.teamId, true);
}

bool TeamProfileState::teamHidden() const
{
    HiddenConversationController *controller = activeHiddenConversationController();
    const std::optional<QString> key = hiddenKey();
    return controller && key && controller->contains(*key);
}

QList<TeamMemberInfo> TeamProfileState::transferCandidates() const
{
    QList<TeamMemberInfo> candidates;
    if (team_)
        for (const TeamMemberInfo &member : team_->members)
            if (member.accid != selfAccid())
                candidates.append(member);
    return candidates;
}

QCoro::Task<void> TeamProfileState::load()
{
    QPointer<TeamProfileState> self(this);
    // Each load takes the next number and compares it after a wait. If load 1 is pending when a
    // team event starts load 2, the counter stands at 2, so load 1 finds 1 != 2 on resuming and
    // leaves without writing anything.
    const int generation = ++loadGeneration_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // Client and token are copied into the coroutine's frame, because the quota request uses them
    // after the first wait, when the members may no longer be there.
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QString id = canonicalTeamId(inputs_.teamId, inputs_.screens.session.accid).value_or(inputs_.teamId.trimmed());
    std::optional<TeamProfile> loaded;
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        loaded = co_await client->getTeam(token, id);
    } catch (...) {
        failure = std::current_exception();
    }
    // A load started later owns what shows; this one's answer is stale.
    if (!self || self->loadGeneration_ != generation)
        co_return;
    // Cleared only past the stale check: a superseded load must leave the flag on for the one
    // still running.
    self->loading_ = false;
    if (failure) {
        // team_ keeps the last good answer, so a failed reload adds an error without blanking what
        // was loaded before.
        self->error_ = teamProfileLoadError(failure);
        Q_EMIT self->changed();
        co_return;
    }
    self->team_ = std::move(loaded);
    Q_EMIT self->changed();
    try {
        QList<TeamQuotaRequest> quota = co_await client->myQuotaRequests(token);
        if (self && self->loadGeneration_ == generation) {
            self->quota_ = std::move(quota);
            // The console's upgrade status line is read from them.
            Q_EMIT self->changed();
        }
    } catch (...) {
        // The console reads them when they came; the card does without.
    }
}

void TeamProfileState::expandMembers()
{
    if (expanded_)
        return;
    expanded_ = true;
    Q_EMIT changed();
}

void TeamProfileState::onTeamEvent(const TeamRefresh &refresh)
{
    // An event without a team id is not filtered out: it may concern this team, so it goes on to
    // the exit check and perhaps a reload.
    if (refresh.teamId && !refresh.teamId->isEmpty()) {
        const QString own = canonicalTeamId(inputs_.teamId, selfAccid()).value_or(inputs_.teamId.trimmed());
        if (*refresh.teamId != own)
            return;
    }
    const std::optional<TeamExitKind> kind = exitKindForSelf(refresh, selfAccid());
    if (kind == TeamExitKind::Dissolved || kind == TeamExitKind::Kicked) {
        Q_EMIT closeRequested(teamExitKindName(*kind));
        return;
    }
    // Not awaited: the task runs on by itself, and the generation check settles bursts of events.
    load();
}

// Takes a task whose request is already under way, as QCoro tasks start when they are called. True
// means the action succeeded and the state outlived the reload; a reload that fails shows up in
// error_ and does not turn the answer to false.
QCoro::Task<bool> TeamProfileState::run(QCoro::Task<void> action, QString successText)
{
    QPointer<TeamProfileState> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        Q_EMIT self->toast(presentError(failure));
        co_return false;
    }
    Q_EMIT self->toast(successText);
    co_await self->load();
    co_return bool(self);
}

QCoro::Task<bool> TeamProfileState::saveProfile(TeamProfileEdit edit)
{
    if (!team_ || !inputs_.screens.client)
        co_return false;
    TeamUpdate changes;
    changes.name = edit.name;
    changes.announcement = edit.announcement;
    co_return co_await run(inputs_.screens.client->updateTeam(inputs_.screens.session.token, inputs_.teamId, changes),
                           QStringLiteral("已更新群资料"));
}

NimTeamOps *TeamProfileState::teamOps()
{
    // Injected ops win. Otherwise one object is made from the IM session on first need and kept
    // for later calls; with neither, the result is null and the caller has to handle it.
    if (inputs_.teamOps)
        return inputs_.teamOps.get();
    if (!ownTeamOps_ && inputs_.nim)
        ownTeamOps_ = std::make_shared<NimTeamOps>(inputs_.nim->sdk());
    return ownTeamOps_.get();
}

// Sets the nickname in up to two places: on the product server for whichever member was given, and
// on the IM side too when it is the user's own, unless skipImNick is set. Text that is empty after
// trimming is passed on as it is.
QCoro::Task<bool> TeamProfileState::saveNick(TeamMemberInfo member, QString text)
{
    if (!inputs_.screens.client)
        co_return false;
    const QString nickname = text.trimmed();
    const bool own = member.accid == selfAccid();
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QString accid = member.accid;
    TeamNickStep coreStep = [client, token, accid](QString teamId, QString nick) {
        return client->updateTeamNick(token, std::move(teamId), accid, std::move(nick));
    };
    TeamNickStep imStep;
    if (own && !inputs_.skipImNick) {
        // Has to run before held is filled, as this call may be what creates ownTeamOps_.
        NimTeamOps *ops = teamOps();
        // The ops live as long as their owner's inputs; the step runs before any suspension.
        std::shared_ptr<NimTeamOps> held = inputs_.teamOps ? inputs_.teamOps : ownTeamOps_;
        // Without ops the step yields a failing task, so missing IM counts as a failed step and
        // not as one to skip.
        imStep = [held, ops](QString teamId, QString nick) {
            return ops ? held->updateSelfTeamNickOnCloud(std::move(teamId), std::move(nick))
                       : teamOpsMissing(QStringLiteral("即时通讯暂时不可用，请点重试"));
        };
    }
    co_return co_await run(commitTeamNick(std::move(coreStep), std::move(imStep), inputs_.teamId, nickname),
                           QStringLiteral("已更新群昵称"));
}

// Follows the pattern of run() by hand, because the success text depends on the returned result
// and run() takes a task that has none.
QCoro::Task<void> TeamProfileState::invite(QStringList accids)
{
    if (accids.isEmpty() || !inputs_.screens.client)
        co_return;
    QPointer<TeamProfileState> self(this);
    TeamMembersAddResult result;
    std::exception_ptr failure;
    try {
        result = co_await inputs_.screens.client->inviteTeamMembers(inputs_.screens.session.token, inputs_.teamId,
                                                                    accids);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT self->toast(presentError(failure));
        co_return;
    }
    Q_EMIT self->toast(teamInviteText(result));
    co_await self->load();
}

QCoro::Task<bool> TeamProfileState::dismiss()
{
    if (!selfIsOwner() || !inputs_.screens.client)
        co_return false;
    QPointer<TeamProfileState> self(this);
    const bool done = co_await run(inputs_.screens.client->cloudReleaseTeam(inputs_.screens.session.token, inputs_.teamId),
                                   QStringLiteral("已解散此群"));
    if (self && done)
        Q_EMIT self->closeRequested(QVariant());
    co_return done;
}

QCoro::Task<bool> TeamProfileState::transferTo(QString accid)
{
    if (!team_ || !selfIsOwner())
        co_return false;
    NimTeamOps *ops = teamOps();
    // Goes through run() to get the usual failure toast; the task throws, so the empty success
    // text is never shown.
    if (!ops)
        co_return co_await run(teamOpsMissing(QStringLiteral("即时通讯暂时不可用，请点重试")), QString());
    // The IM side holds the ownership; the reload reads the result back from the product server.
    co_return co_await run(ops->transferTeamOwnerOnCloud(accid, inputs_.teamId), QStringLiteral("已转让群主"));
}

void TeamProfileState::noteExit(const TeamExitNotice &notice)
{
    if (inputs_.noteExit)
        inputs_.noteExit(notice);
    else
        TeamExitHub::instance().add(notice);
}

QCoro::Task<void> TeamProfileState::leave(bool clearChosen)
{
    QPointer<TeamProfileState> self(this);
    // The optional clear comes first, and its failure does not stop the leave: without an IM
    // conversation the user gets a toast, and an exception from the clear is swallowed.
    if (clearChosen) {
        if (!inputs_.conversation) {
            Q_EMIT toast(kChatClearNoImText);
        } else {
            // The clear works from a copy in the coroutine's frame, since the member goes away
            // with the state if the card closes meanwhile.
            const TeamProfileInputs inputs = inputs_;
            try {
                co_await performClearConversation(
                    *inputs.conversation, inputs.screens.client, inputs.readPort,
                    [self](QString text) {
                        if (self)
                            Q_EMIT self->toast(text);
                    },
                    inputs.onCleared, inputs.screens.session,
                    inputs.clearServices ? inputs.clearServices() : ChatClearServices{});
            } catch (...) {
                // The clear told its own outcome; the leave goes on.
            }
            if (!self)
                co_return;
        }
    }
    if (!inputs_.screens.client)
        co_return;
    std::exception_ptr failure;
    try {
        co_await inputs_.screens.client->leaveTeam(inputs_.screens.session.token, inputs_.teamId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT self->toast(presentError(failure));
        co_return;
    }
    const Clock &clock = self->inputs_.clock ? *self->inputs_.clock : systemClock();
    // Recorded before closeRequested, so the notice is in place by the time the page reacts. The
    // name is empty when no team was ever loaded.
    self->noteExit(teamExitNoticeNow(self->inputs_.teamId, TeamExitKind::Left,
                                     self->team_ ? self->team_->name : QString(), clock));
    Q_EMIT self->toast(kLeftText);
    Q_EMIT self->closeRequested(true);
}

QCoro::Task<void> TeamProfileState::setHidden(bool hidden)
{
    HiddenConversationController *controller = activeHiddenConversationController();
    const std::optional<QString> key = hiddenKey();
    // hideBusy_ lets one change run at a time; a second press, or a missing controller or key,
    // returns without a toast.
    if (!controller || !key || hideBusy_)
        co_return;
    QPointer<TeamProfileState> self(this);
    hideBusy_ = true;
    Q_EMIT changed();
    const QPointer<HiddenConversationController> held(controller);
    const QString hiddenKeyText = *key;
    const bool done = co_await commitHiddenLink(controller, hidden, hiddenKeyText, [held, hiddenKeyText](bool muted) {
        return applyHiddenMute(held, hiddenKeyText, muted);
    });
    if (!self)
        co_return;
    self->hideBusy_ = false;
    Q_EMIT self->changed();
    if (!done)
        Q_EMIT self->toast(hidden ? QStringLiteral("没有藏起来") : QStringLiteral("没有取消隐藏"));
}

bool TeamProfileState::beginClearChat()
{
    // False tells the caller not to start clearing: either there is no IM conversation, which a
    // toast reports, or a clear is already running, which stays silent. After true the caller has
    // to call endClearChat(), or later attempts stay blocked.
    if (!inputs_.conversation) {
        Q_EMIT toast(kChatClearNoImText);
        return false;
    }
    if (clearChatBusy_)
        return false;
    clearChatBusy_ = true;
    Q_EMIT changed();
    return true;
}

void TeamProfileState::endClearChat()
{
    clearChatBusy_ = false;
    Q_EMIT changed();
}

std::optional<ConversationSummary> TeamProfileState::chatConversation() const
{
    // A row needs a loaded team that lists the user and a positive conversation id; an id of 0
    // gives none.
    if (!team_ || !selfIsMember() || team_->conversationId <= 0)
        return std::nullopt;
    ConversationSummary row;
    row.id = team_->conversationId;
    row.peer.convType = QStringLiteral("team");
    row.peer.avatarUrl = team_->avatarUrl;
    row.peer.teamId = team_->teamId.isEmpty() ? inputs_.teamId : team_->teamId;
    row.peer.name = team_->name;
    row.peer.memberCount = int(team_->members.size());
    row.peer.banStatus = 0;
    row.peer.frozen = false;
    return row;
}

QCoro::Task<std::optional<ConversationSummary>> TeamProfileState::resolveChatConversation()
{
    std::optional<ConversationSummary> row = chatConversation();
    if (!row)
        co_return row;
    const std::shared_ptr<NimSession> nim = inputs_.nim;
    if (!nim)
        co_return row;
    try {
        // chatConversation() sets teamId on each row it returns, so the dereference holds. The
        // session is a shared copy and the row is local, so nothing here reads the state after the
        // wait.
        row->nimConversationId = co_await nim->conversationIds().officialNimConversationId(*row->peer.teamId, 2);
    } catch (...) {
        // The chat opens without its IM id.
    }
    co_return row;
}

} // namespace orvane

#include "moc_team_profile_state.cpp"
