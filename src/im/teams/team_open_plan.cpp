/*
 * Decides how a team conversation opens: it fetches the team with one retry, then weighs the
 * result against what the device already has. A fetched team wins, a 404 without local data means
 * dissolved, and any other failure falls back to local data. The check after a background refresh
 * applies the same 404 rule, but also looks at the lock state of a returned team.
 */
#include "im/teams/team_open_plan.h"

#include "core/async/sleep.h"
#include "core/records/team_lock.h"
#include "core/transport/core_exception.h"

namespace orvane {
namespace {

// Only the product server saying 404 proves the team gone: transport failures, time-outs
// and other statuses keep the row openable from local data.
bool teamOpenNotFound(const std::exception_ptr &error)
{
    if (!error)
        return false;
    // An exception_ptr gives no access to its content, so the error is rethrown here to learn its
    // type and status.
    try {
        std::rethrow_exception(error);
    } catch (const CoreException &failure) {
        return failure.status() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<TeamFetchResult> fetchTeamWithRetry(TeamFetch fetch, TimerSource &timers)
{
    TeamFetchResult result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // C++ forbids co_await inside a catch handler, so the pause sits at the start of the
        // second try; this also means no wait follows the last failure.
        if (attempt > 0)
            co_await sleepFor(timers, kTeamFetchRetryPause);
        try {
            // The call itself is inside the try, so a fetch that throws before returning its task
            // is retried too.
            QCoro::Task<TeamProfile> reading = fetch();
            result.team = co_await std::move(reading);
            result.error = nullptr;
            co_return result;
        } catch (...) {
            // The second failure replaces the first: a 404 followed by a time-out ends as the
            // time-out, and the plan is then UseLocal.
            result.error = std::current_exception();
        }
    }
    co_return result;
}

QCoro::Task<TeamOpenPlan> planTeamOpen(TeamFetch fetch, bool hasLocalTeam, TimerSource &timers)
{
    const TeamFetchResult fetched = co_await fetchTeamWithRetry(std::move(fetch), timers);
    if (fetched.team)
        co_return TeamOpenPlan{TeamOpenKind::Ready, fetched.team};
    const bool gone = teamOpenNotFound(fetched.error) && !hasLocalTeam;
    co_return TeamOpenPlan{gone ? TeamOpenKind::Dissolved : TeamOpenKind::UseLocal, std::nullopt};
}

TeamOpenKind correctTeamOpenAfterRefresh(const std::exception_ptr &error, bool hasLocalTeam,
                                         const std::optional<TeamProfile> &team)
{
    // A returned team can still be marked deleted, so its lock state decides before the error is
    // looked at.
    if (team)
        return team->teamLock() == TeamLockState::Deleted ? TeamOpenKind::Dissolved : TeamOpenKind::Ready;
    return teamOpenNotFound(error) && !hasLocalTeam ? TeamOpenKind::Dissolved : TeamOpenKind::UseLocal;
}

bool conversationHasLocalTeam(const ConversationSummary &row)
{
    const PeerInfo &peer = row.peer;
    if (!peer.isTeam() || peer.teamLock() == TeamLockState::Deleted)
        return false;
    if (peer.teamId.value_or(QString()).trimmed().isEmpty())
        return false;
    // A team id alone is not enough; a member count, a title or an IM conversation id must come
    // with it, and one of them suffices.
    return peer.memberCount.has_value() || !peer.name.value_or(QString()).trimmed().isEmpty()
           || !row.nimConversationId.value_or(QString()).trimmed().isEmpty();
}

} // namespace orvane
