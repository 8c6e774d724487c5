#include "im/teams/team_reconcile_joined.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

#include <QPointer>
#include <algorithm>
#include <coroutine>

namespace orvane {
namespace joined_detail {

// A pause on the injected timers. The awaiter owns nothing: the timer lives in the
// coroutine that waits.
struct JoinedPause
{
    bool fired = false;
    std::coroutine_handle<> waiter;
};

struct JoinedPauseAwaiter
{
    JoinedPause *pause;
    bool await_ready() const noexcept { return pause->fired; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pause->waiter = handle; }
    void await_resume() const noexcept {}
};

QCoro::Task<void> joinedWait(TimerSource *timers, std::chrono::milliseconds delay)
{
    auto pause = std::make_shared<JoinedPause>();
    std::weak_ptr<JoinedPause> weak = pause;
    const std::unique_ptr<Timer> timer = timers->createTimer([weak] {
        auto p = weak.lock();
        if (!p)
            return;
        p->fired = true;
        if (auto waiter = std::exchange(p->waiter, {}))
            waiter.resume();
    });
    timer->start(delay);
    co_await JoinedPauseAwaiter{pause.get()};
}

} // namespace joined_detail

JoinedTeamReader::JoinedTeamReader(NimSdk &sdk, TimerSource &timers, QObject *parent)
    : QObject(parent), sdk_(sdk), timers_(timers)
{
    const auto synced = [this] { teamsSynced_ = true; };
    connect(&sdk.localConversationService(), &NimConversationService::syncFinished, this, synced);
    connect(&sdk.conversationService(), &NimConversationService::syncFinished, this, synced);
    connect(&sdk.loginService(), &NimLoginService::loginStatusChanged, this, [this](NimLoginStatus status) {
        if (status == NimLoginStatus::Logout)
            teamsSynced_ = false; // the next sign-in is a new session with a sync of its own
    });
}

JoinedTeamReader::~JoinedTeamReader() = default;

QCoro::Task<std::optional<JoinedTeamCounts>> JoinedTeamReader::loadJoinedTeamMemberCounts()
{
    QPointer<JoinedTeamReader> self(this);
    NimResult<QList<NimTeam>> result;
    QList<NimTeamType> types;
    types << NimTeamType::Normal << NimTeamType::Super;
    try {
        result = co_await sdk_.teamService().getJoinedTeamList(types);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("joined teams unavailable: ") + failureText(failure));
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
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
    if (counts.isEmpty() && !teamsSynced_) {
        debugLog(QStringLiteral("joined teams empty before the first team sync: treated as unknown"));
        co_return std::nullopt;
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
    if (!self || !first || !first->isEmpty() || !anyTeamRow)
        co_return first;
    co_await joined_detail::joinedWait(&timers_, kConfirmDelay);
    if (!self)
        co_return std::nullopt;
    co_return co_await loadJoinedTeamMemberCounts();
}

} // namespace orvane
