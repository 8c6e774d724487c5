/*
 * Loads the requests to join a team and carries out decisions on them, as coroutines that report
 * through changed and snack. A decision goes through decideTeamJoin(), a free function that works
 * on its own copies and so can finish after the state object is gone. The state itself is touched
 * again only after a QPointer shows that it still exists. busyId_ marks the decision under way and
 * holds back a second one.
 */
#include "teams/admin/requests/team_join_requests_state.h"

#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "im/teams/team_ops.h"
#include "teams/admin/team_admin_kit.h"

#include <QPointer>

namespace orvane {
namespace {

const QString kPending = QStringLiteral("pending");

// The IM step, whose failure never stops the decision: a throw before its first suspension
// included.
QCoro::Task<void> decideOnCloudQuietly(TeamJoinCloudDecision decide, QString teamId, QString accid, QString action)
{
    // An empty function means that there is no IM step; calling it would throw
    // std::bad_function_call.
    if (!decide)
        co_return;
    try {
        co_await decide(std::move(teamId), std::move(accid), std::move(action));
    } catch (...) {
        // The product server's decision is the one the page shows.
    }
}

} // namespace

TeamJoinCloudDecision teamJoinCloudDecision(std::shared_ptr<NimTeamOps> ops)
{
    // No operations object gives an empty function, which decideOnCloudQuietly() skips.
    if (!ops)
        return {};
    // Capturing the shared pointer keeps the operations object alive as long as the returned
    // function exists.
    return [ops](QString teamId, QString applicantAccid, QString action) {
        return ops->decideJoinOnCloud(std::move(teamId), std::move(applicantAccid), std::move(action), std::nullopt);
    };
}

QCoro::Task<TeamJoinApplication> decideTeamJoin(std::shared_ptr<CoreClient> client, QString token, QString teamId,
                                                TeamJoinApplication request, QString action,
                                                TeamJoinCloudDecision decideOnCloud)
{
    // teamId and action are copied here because the server call below needs them again; that call
    // is their last use, so it may move them.
    co_await decideOnCloudQuietly(std::move(decideOnCloud), teamId, request.applicantAccid, action);
    co_return co_await client->decideJoinApplication(std::move(token), std::move(teamId), request.id,
                                                     std::move(action));
}

QString teamJoinStatusWord(const QString &status)
{
    if (status == QLatin1String("accepted"))
        return QStringLiteral("已同意");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("已拒绝");
    // Any status other than the two above gets the pending word.
    return QStringLiteral("待审批");
}

QString teamJoinSubtitle(const TeamJoinApplication &request)
{
    // The message "你好" with status "accepted" gives "你好 · 已同意"; with an empty message the result
    // is just "已同意".
    const QString word = teamJoinStatusWord(request.status);
    return request.message.isEmpty() ? word : request.message + QStringLiteral(" · ") + word;
}

TeamJoinRequestsState::TeamJoinRequestsState(TeamJoinRequestsInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs))
{
}

bool TeamJoinRequestsState::decidable(const TeamJoinApplication &request)
{
    return request.status == kPending;
}

QCoro::Task<void> TeamJoinRequestsState::load()
{
    QPointer<TeamJoinRequestsState> self(this);
    loading_ = true;
    // Clears the last failure, so that a repeated load doesn't go on showing it.
    error_.reset();
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    QList<TeamJoinApplication> read;
    std::exception_ptr failure;
    try {
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        read = co_await client->joinApplications(inputs_.screens.session.token, inputs_.teamId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->loading_ = false;
    // On failure requests_ keeps what it held before; the two members are not reset together.
    if (failure)
        self->error_ = teamAdminFailureText(failure);
    else
        self->requests_ = std::move(read);
    Q_EMIT self->changed();
}

QCoro::Task<void> TeamJoinRequestsState::decide(TeamJoinApplication request, QString action)
{
    // Tested before anything is changed, so a refused call returns without a signal. The check for
    // a client also matters because decideTeamJoin() uses the pointer untested.
    if (busyId_ || !decidable(request) || !inputs_.screens.client)
        co_return;
    QPointer<TeamJoinRequestsState> self(this);
    busyId_ = request.id;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QString teamId = inputs_.teamId;
    // Both halves of a decision go out, also when the page closes in between, so that the IM
    // service and the product server agree.
    std::optional<TeamJoinApplication> answer;
    std::exception_ptr failure;
    try {
        answer = co_await decideTeamJoin(client, token, teamId, request, action, inputs_.decideOnCloud);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Released before changed goes out, on success and on failure, so that listeners which read
    // busyId() see the state as idle. After a failure the row is left as it was, still pending,
    // and can be decided again.
    self->busyId_.reset();
    if (failure) {
        Q_EMIT self->changed();
        Q_EMIT self->snack(teamAdminFailureText(failure));
        co_return;
    }
    // Matched by id and not by position, since a load may have replaced the list during the await;
    // if the id is no longer there, nothing is overwritten.
    for (TeamJoinApplication &row : self->requests_)
        if (row.id == answer->id)
            row = *answer;
    Q_EMIT self->changed();
}

} // namespace orvane

#include "moc_team_join_requests_state.cpp"
