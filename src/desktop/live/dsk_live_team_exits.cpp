#include "desktop/live/dsk_live_home.h"

#include "core/api/core_client.h"
#include "desktop/live/dsk_live_rows.h"
#include "desktop/live/dsk_peer_key.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/stores/team_exit_store.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_hub.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_exit_rows.h"
#include "im/teams/team_open_plan.h"

#include <QPointer>

namespace orvane {

void DskLiveHome::bindTeamExits()
{
    // The events also tell an open team panel to read its team again, ledger or not.
    TeamEventSource *events = deps_.teamEvents;
    if (!events && args_.nim)
        events = &liveTeamEvents(args_.nim->sdk());
    if (events) {
        teamExitLinks_.append(connect(events, &TeamEventSource::events, this,
                                      [this](const TeamRefresh &refresh) { onTeamRefresh(refresh); }));
    }
    TeamExitLog *ledger = deps_.teamExits;
    if (!ledger)
        return;
    teamExits_ = ledger;
    // Queued on the ledger; the list leaves the account's retired teams out once it is read.
    [[maybe_unused]] auto binding = ledger->bind(args_.session.accid, deps_.teamExitStore);
    teamExitBind_ = ledger->bindCount();
    teamExitLinks_.append(connect(ledger, &TeamExitLog::changed, this, [this] { rebuild(); }));
    teamExitLinks_.append(connect(&TeamExitHub::instance(), &TeamExitHub::exited, this,
                                  [this](const TeamExitNotice &notice) { onTeamExitNotice(notice); }));
}

TeamExitLog *DskLiveHome::teamExits() const
{
    return teamExits_.data();
}

void DskLiveHome::unbindTeamExits()
{
    for (const QMetaObject::Connection &link : std::as_const(teamExitLinks_))
        disconnect(link);
    teamExitLinks_.clear();
    TeamExitLog *ledger = teamExits_.data();
    teamExits_.clear();
    // The session is over: the next account must find none of this one's teams. A home of a
    // newer session that bound the ledger since keeps it.
    if (ledger && ledger->bindCount() == teamExitBind_)
        ledger->detach();
}

bool DskLiveHome::teamRetired(const ConversationSummary &row) const
{
    return teamExits_ && teamExits_->blocksRow(row, args_.session.accid);
}

QString DskLiveHome::teamRowName(const QString &teamId) const
{
    for (const DskRow &row : std::as_const(rows_)) {
        if (conversationMatchesTeam(*row, teamId, args_.session.accid))
            return row->peer.name.value_or(QString());
    }
    return QString();
}

void DskLiveHome::onTeamExitNotice(const TeamExitNotice &notice)
{
    // An unexplained end only hides a team when the reconciliation says so itself.
    if (!mounted() || !teamExits_ || notice.kind == TeamExitKind::Ended)
        return;
    TeamExitNotice named = notice;
    if (named.name.trimmed().isEmpty())
        named.name = teamRowName(notice.teamId);
    [[maybe_unused]] auto retiring = teamExits_->retire(named);
}

void DskLiveHome::onTeamRefresh(const TeamRefresh &refresh)
{
    if (!mounted() || !refresh.teamId)
        return;
    // The count under an open team chat's title is the row's: members who come and go between
    // reloads are counted from the team's record, which the IM client updates with the event.
    followTeamMembers(*refresh.teamId);
    // An open team panel reads its team once; the next board tells it to read again.
    if (openedRow_ && openedRow_->peer.isTeam()
        && conversationMatchesTeam(*openedRow_, *refresh.teamId, args_.session.accid)) {
        ++openedTeamChanges_;
        rebuild();
    }
    if (!teamExits_)
        return;
    if (refresh.joined) {
        [[maybe_unused]] auto reopening = teamExits_->reopen(*refresh.teamId);
        return;
    }
    if (const std::optional<TeamExitKind> kind = exitKindForSelf(refresh, args_.session.accid)) {
        const TeamExitNotice notice = teamExitNoticeNow(*refresh.teamId, *kind, teamRowName(*refresh.teamId), clock_);
        [[maybe_unused]] auto retiring = teamExits_->retire(notice);
    }
}

namespace {

QCoro::Task<std::optional<int>> dskRecordedTeamMemberCount(std::shared_ptr<NimSession> nim, QString teamId,
                                                         bool superTeam)
{
    const NimResult<NimTeam> team =
        co_await nim->sdk().teamService().getTeamInfo(teamId, superTeam ? NimTeamType::Super : NimTeamType::Normal);
    if (!team.ok() || !team.data || team.data->memberCount < 1)
        co_return std::nullopt;
    co_return team.data->memberCount;
}

} // namespace

QCoro::Task<void> DskLiveHome::followTeamMembers(QString teamId)
{
    const QString accid = args_.session.accid;
    std::optional<bool> superTeam;
    for (const DskRow &row : std::as_const(rows_)) {
        if (!row->peer.isTeam() || !conversationMatchesTeam(*row, teamId, accid))
            continue;
        const auto parsed = parseNimConversationId(row->nimConversationId.value_or(QString()));
        superTeam = parsed && parsed->type == kNimConversationSuperTeam;
        break;
    }
    if (!superTeam)
        co_return; // no row of the team to count for
    std::function<QCoro::Task<std::optional<int>>(QString, bool)> read = deps_.teamMemberCount;
    if (!read && args_.nim) {
        read = [nim = args_.nim](QString id, bool isSuper) {
            return dskRecordedTeamMemberCount(nim, std::move(id), isSuper);
        };
    }
    if (!read)
        co_return;
    QPointer<DskLiveHome> self(this);
    std::optional<int> count;
    try {
        count = co_await read(teamId, *superTeam);
    } catch (const std::exception &) {
        co_return; // the next reload counts again
    }
    if (!self || !mounted() || !count)
        co_return;
    DskRows rows = dskWithTeamMemberCount(rows_, teamId, *count, args_.session.accid);
    // The open chat's head reads the opened row: a count that changed only there still shows.
    bool headChanged = false;
    if (openedRow_ && openedRow_->peer.isTeam() && conversationMatchesTeam(*openedRow_, teamId, accid) &&
        openedRow_->peer.memberCount != *count) {
        openedRow_->peer.memberCount = *count;
        headChanged = true;
    }
    if (rows == rows_ && !headChanged)
        co_return;
    rows_ = std::move(rows);
    rebuild();
}

QCoro::Task<std::optional<ConversationSummary>> DskLiveHome::openTeamRow(ConversationSummary row)
{
    const LiveHomeArgs args = args_;
    const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
    if (args.offline || !args.core || row.id > 0 || teamId.isEmpty())
        co_return row;
    const TeamFetch fetch = [core = args.core, token = args.session.token, teamId] {
        return core->getTeam(token, teamId);
    };
    QPointer<DskLiveHome> self(this);
    const TeamOpenPlan plan = co_await planTeamOpen(fetch, conversationHasLocalTeam(row), timers_);
    if (!self)
        co_return row;
    switch (plan.kind) {
    case TeamOpenKind::Ready:
        if (plan.team && plan.team->conversationId > 0)
            co_return withCoreConversationId(row, plan.team->conversationId);
        co_return row;
    case TeamOpenKind::Dissolved:
        dropDissolvedTeam(row);
        co_return std::nullopt;
    case TeamOpenKind::UseLocal:
        refreshOpenedTeam(row);
        co_return row;
    }
    co_return row;
}

QCoro::Task<void> DskLiveHome::refreshOpenedTeam(ConversationSummary row)
{
    const LiveHomeArgs args = args_;
    const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
    if (!args.core || teamId.isEmpty())
        co_return;
    const TeamFetch fetch = [core = args.core, token = args.session.token, teamId] {
        return core->getTeam(token, teamId);
    };
    QPointer<DskLiveHome> self(this);
    const TeamFetchResult result = co_await fetchTeamWithRetry(fetch, timers_);
    if (!self || !mounted())
        co_return;
    const ConversationSummary current = rowOf(winPeerKey(row)).value_or(row);
    if (correctTeamOpenAfterRefresh(result.error, conversationHasLocalTeam(current), result.team)
        == TeamOpenKind::Dissolved)
        dropDissolvedTeam(current);
}

void DskLiveHome::dropDissolvedTeam(const ConversationSummary &row)
{
    if (!mounted())
        return;
    showSnack(kTeamDissolvedText);
    // Without the ledger's record the next reload would list the gone team again.
    const QStringList ids = teamIdCandidates(row, args_.session.accid);
    if (teamExits_ && !ids.isEmpty()) {
        const QString name = row.peer.name.value_or(QString());
        [[maybe_unused]] auto retiring = teamExits_->retire(teamExitNoticeNow(ids.first(), TeamExitKind::Dissolved,
                                                                              name, clock_));
    }
    dropPeerRows(winPeerKey(row));
}

} // namespace orvane
