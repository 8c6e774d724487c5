/*
 * Turns the signals of the IM SDK's team service into TeamRefresh values for the program's
 * listeners. The constructor binds a small mapping to each signal; when one fires, the mapping
 * reduces its arguments through teamRefreshOf, and deliver first hands an activity to the exit
 * ledger and then emits the result. liveTeamEvents hands out one such source per team service and
 * falls back to the silent source when that fails. Errors are caught and logged per stream, so a
 * broken one does not stop the others.
 */
#include "im/teams/team_events.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/teams/team_exit_log.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <algorithm>
#include <exception>

namespace orvane {

namespace {

QStringList teamEventAccounts(const QList<NimTeamMember> &members)
{
    QStringList ids;
    for (const NimTeamMember &member : members)
        ids.append(member.accountId);
    return ids;
}

bool teamEventAnyRole(const QList<NimTeamMember> &members, NimTeamMemberRole role)
{
    return std::any_of(members.cbegin(), members.cend(),
                       [role](const NimTeamMember &member) { return member.memberRole == role; });
}

} // namespace

TeamEventSource::~TeamEventSource() = default;

std::optional<TeamRefresh> teamRefreshOf(const QString &teamId, std::optional<TeamExitKind> activity,
                                         std::optional<TeamExitKind> exit, bool joined, QStringList memberIds)
{
    // Event ids are outside input: only the canonical form travels on.
    const QString id = canonicalTeamId(teamId).value_or(QString());
    // Member ids alone do not keep an event without a usable team id alive, but an exit does: a
    // dismissal with a bad id still goes out, with teamId unset.
    if (id.isEmpty() && !exit && !activity && !joined)
        return std::nullopt;
    TeamRefresh refresh;
    if (!id.isEmpty())
        refresh.teamId = id;
    refresh.exit = exit;
    refresh.memberIds = std::move(memberIds);
    refresh.joined = joined;
    refresh.activity = activity;
    return refresh;
}

SdkTeamEventSource::SdkTeamEventSource(NimTeamService &teams, TeamExitLog &ledger, const Clock &clock,
                                       QObject *parent)
    : TeamEventSource(parent), ledger_(ledger), clock_(clock)
{
    using Kind = TeamExitKind;
    using Members = QList<NimTeamMember>;
    bind(teams, &NimTeamService::teamCreated, [](const NimTeam &team) { return teamRefreshOf(team.teamId); });
    bind(teams, &NimTeamService::teamDismissed,
         [](const NimTeam &team) { return teamRefreshOf(team.teamId, std::nullopt, Kind::Dissolved); });
    // Just this mapping sets joined; teamMemberJoined reports the same activity but leaves the
    // flag false.
    bind(teams, &NimTeamService::teamJoined,
         [](const NimTeam &team) { return teamRefreshOf(team.teamId, Kind::Joined, std::nullopt, true); });
    bind(teams, &NimTeamService::teamInfoUpdated, [](const NimTeam &team) { return teamRefreshOf(team.teamId); });
    bind(teams, &NimTeamService::teamLeft, [](const NimTeam &team, bool kicked) {
        return teamRefreshOf(team.teamId, std::nullopt, kicked ? Kind::Kicked : Kind::Left);
    });
    bind(teams, &NimTeamService::teamMemberJoined, [](const Members &members) -> std::optional<TeamRefresh> {
        // The team id is taken from the first member, so an empty list has to be turned away
        // before first() is called.
        if (members.isEmpty())
            return std::nullopt;
        return teamRefreshOf(members.first().teamId, Kind::Joined);
    });
    bind(teams, &NimTeamService::teamMemberLeft, [](const Members &members) -> std::optional<TeamRefresh> {
        if (members.isEmpty())
            return std::nullopt;
        // The account ids go along so that a listener can tell whose departure this is; teamLeft
        // above passes none.
        return teamRefreshOf(members.first().teamId, std::nullopt, Kind::Left, false, teamEventAccounts(members));
    });
    bind(teams, &NimTeamService::teamMemberInfoUpdated, [](const Members &members) -> std::optional<TeamRefresh> {
        if (members.isEmpty())
            return std::nullopt;
        // An owner in the list outranks a manager: a change that touches both is recorded as
        // Transferred. Other member changes leave activity unset and, with a usable team id, still
        // go out as a plain refresh.
        std::optional<Kind> activity;
        if (teamEventAnyRole(members, NimTeamMemberRole::Owner))
            activity = Kind::Transferred;
        else if (teamEventAnyRole(members, NimTeamMemberRole::Manager))
            activity = Kind::Manager;
        return teamRefreshOf(members.first().teamId, activity);
    });
    bind(teams, &NimTeamService::teamMemberKicked,
         [](const QString &, const Members &members) -> std::optional<TeamRefresh> {
             if (members.isEmpty())
                 return std::nullopt;
             return teamRefreshOf(members.first().teamId, std::nullopt, Kind::Kicked, false,
                                  teamEventAccounts(members));
         });
}

SdkTeamEventSource::~SdkTeamEventSource() = default;

template<typename Signal, typename Mapping>
void SdkTeamEventSource::bind(NimTeamService &teams, Signal signal, Mapping mapping)
{
    try {
        // Having this as context object ends the connection when the source is destroyed, so the
        // captured pointer is not used after that.
        const QMetaObject::Connection connection =
            connect(&teams, signal, this, [this, mapping](const auto &...args) {
                // An exception must not leave a slot, as Qt does not support that; a failing event
                // is logged and the next one is handled as usual.
                try {
                    deliver(mapping(args...));
                } catch (...) {
                    debugLog(QStringLiteral("team event: ") + failureText(std::current_exception()));
                }
            });
        // A refused connection is thrown into the handler below, so it is logged like other
        // failures and does not count in subscriptions_.
        if (!connection)
            throw StateError(QStringLiteral("the team stream cannot be followed"));
        subscriptions_.append(connection);
    } catch (...) {
        debugLog(QStringLiteral("team event listen skipped: ") + failureText(std::current_exception()));
    }
}

void SdkTeamEventSource::deliver(const std::optional<TeamRefresh> &refresh)
{
    if (!refresh)
        return;
    // An activity without a team id is not recorded, yet the event is still emitted. The ledger
    // gets an empty name, which it stores as 群聊.
    if (refresh->activity && refresh->teamId) {
        // Queued on the ledger's own serial queue; the event does not wait for it.
        ledger_.noteActivity(TeamHistoryEntry{*refresh->teamId, *refresh->activity, QString(), clock_.nowMicros()});
    }
    Q_EMIT events(*refresh);
}

NoopTeamEventSource &NoopTeamEventSource::instance()
{
    static NoopTeamEventSource *source = new NoopTeamEventSource(); // lives as long as the process
    return *source;
}

TeamEventSource &liveTeamEvents(NimSdk &sdk)
{
    // One source per IM SDK: the program runs one, but every window of a test process runs its
    // own, and a source must follow the SDK it was asked for. Sources stay for the process
    // (pages keep pointers to them); one whose SDK is gone simply hears nothing more.
    // Never destroyed, like the sources they hold: a container torn down at exit would leave
    // the sources unreachable before the process is gone.
    static auto *byService = new QHash<const QObject *, TeamEventSource *>();
    static auto *kept = new QList<TeamEventSource *>();
    NimTeamService *teams = nullptr;
    try {
        teams = &sdk.teamService();
    } catch (...) {
        debugLog(QStringLiteral("team events unavailable: ") + failureText(std::current_exception()));
        // The failure is not remembered, so a later call asks the SDK again.
        return NoopTeamEventSource::instance();
    }
    if (TeamEventSource *found = byService->value(teams))
        return *found;
    TeamEventSource *source = nullptr;
    try {
        source = new SdkTeamEventSource(*teams, TeamExitLog::instance());
    } catch (...) {
        debugLog(QStringLiteral("team events unavailable: ") + failureText(std::current_exception()));
        return NoopTeamEventSource::instance();
    }
    // byService forgets a source once its service is destroyed; this list goes on holding the
    // pointer.
    kept->append(source);
    byService->insert(teams, source);
    // A later SDK may be built at the same address.
    QObject::connect(teams, &QObject::destroyed, [teams] { byService->remove(teams); });
    return *source;
}

} // namespace orvane

#include "moc_team_events.cpp"
