/*
 * Reads the joined teams from the SDK into counts by team id, answering none whenever the list
 * cannot be relied on. The sync state is tested both before and after the listing, because the
 * reader or the SDK may go away, or the sign-in change, while it runs. Confirming builds on that
 * read and repeats it once when an empty answer contradicts the given rows.
 */
#include "im/teams/team_reconcile_joined.h"

#include "core/async/sleep.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

#include <QPointer>
#include <algorithm>

namespace orvane {

JoinedTeamReader::JoinedTeamReader(NimSdk &sdk, TimerSource &timers, QObject *parent)
    : QObject(parent), sdk_(sdk), sdkLife_(sdk.lifetime()), timers_(timers)
{
}

JoinedTeamReader::~JoinedTeamReader() = default;

// sdkGone() must come first, as sdk_ may not be touched once the SDK's lifetime has ended.
bool JoinedTeamReader::teamsSynced() const { return !sdkGone() && sdk_.teamService().teamSyncFinished(); }

QCoro::Task<std::optional<JoinedTeamCounts>> JoinedTeamReader::loadJoinedTeamMemberCounts()
{
    QPointer<JoinedTeamReader> self(this);
    if (!teamsSynced()) {
        debugLog(QStringLiteral("joined teams before the session's team sync: treated as unknown"));
        co_return std::nullopt;
    }
    NimResult<QList<NimTeam>> result;
    QList<NimTeamType> types;
    types << NimTeamType::Normal << NimTeamType::Super;
    try {
        result = co_await sdk_.teamService().getJoinedTeamList(types);
    } catch (const std::exception &failure) {
        // The reader itself may have been destroyed during the await, so `self` is tested before
        // sdkGone() reads a member.
        if (self && !sdkGone())
            debugLog(QStringLiteral("joined teams unavailable: ") + failureText(failure));
        co_return std::nullopt;
    }
    if (!self || !teamsSynced())
        co_return std::nullopt; // gone (or the SDK), or a new sign-in began while the list was read
    if (!result.ok()) {
        debugLog(QStringLiteral("joined teams failed code=") + QString::number(result.code));
        co_return std::nullopt;
    }
    JoinedTeamCounts counts;
    for (const NimTeam &team : result.data.value_or(QList<NimTeam>())) {
        const QString id = team.teamId.trimmed();
        if (!id.isEmpty())
            counts.insert(id, team.memberCount);
    }
    co_return counts;
}

QCoro::Task<std::optional<JoinedTeamCounts>> JoinedTeamReader::confirmJoinedTeamMemberCounts(
    QList<ConversationSummary> rows)
{
    QPointer<JoinedTeamReader> self(this);
    std::optional<JoinedTeamCounts> first = co_await loadJoinedTeamMemberCounts();
    const bool anyTeamRow =
        std::any_of(rows.cbegin(), rows.cend(), [](const ConversationSummary &row) { return row.peer.isTeam(); });
    // Only an empty answer alongside team rows is doubted; an unknown or a non-empty one goes back
    // as it is.
    if (!self || !first || !first->isEmpty() || !anyTeamRow)
        co_return first;
    co_await sleepFor(timers_, kConfirmDelay);
    if (!self)
        co_return std::nullopt;
    // The second answer is final, even if it is empty again.
    co_return co_await loadJoinedTeamMemberCounts();
}

} // namespace orvane

#include "moc_team_reconcile_joined.cpp"
