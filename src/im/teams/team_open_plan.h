#pragma once

#include "core/records/conversation_summary.h"
#include "core/records/team_profile.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace orvane {

class TimerSource;

// How a team conversation that only the IM service knows is opened.
enum class TeamOpenKind {
    Ready,     // the product server returned the team
    Dissolved, // the server does not know the team and the device has nothing to open, or it is deleted
    UseLocal,  // open from what the device knows
};

struct TeamOpenPlan
{
    TeamOpenKind kind = TeamOpenKind::UseLocal;
    std::optional<TeamProfile> team; // only with Ready
};

struct TeamFetchResult
{
    std::optional<TeamProfile> team;
    std::exception_ptr error; // the last failure; none when the team came
};

using TeamFetch = std::function<QCoro::Task<TeamProfile>()>;

inline constexpr std::chrono::milliseconds kTeamFetchRetryPause{350};

// At most two tries, 350 ms apart on the timers; failures end in the result, never escape.
QCoro::Task<TeamFetchResult> fetchTeamWithRetry(TeamFetch fetch, TimerSource &timers);

// Ready with the team; without one Dissolved only on a 404 of the product server while the
// row has no local team data, UseLocal otherwise.
QCoro::Task<TeamOpenPlan> planTeamOpen(TeamFetch fetch, bool hasLocalTeam, TimerSource &timers);

// The verdict of a background refresh of a team opened from local data.
TeamOpenKind correctTeamOpenAfterRefresh(const std::exception_ptr &error, bool hasLocalTeam,
                                         const std::optional<TeamProfile> &team);

// Whether a team row carries enough of its team to be opened without the server.
bool conversationHasLocalTeam(const ConversationSummary &row);

} // namespace orvane
