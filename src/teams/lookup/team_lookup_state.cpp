/*
 * Reads one team from the server, works out what the user may do with it and sends a single
 * application to join. load() fills either error_ or lookup_, apply() fills application_, and the
 * text and flag getters derive their answers from those fields whenever they are asked. Both
 * coroutines emit changed before and after their request, and check a QPointer to themselves after
 * the wait because the object may have been destroyed meanwhile.
 */
#include "teams/lookup/team_lookup_state.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "friends/friend_attempt.h"
#include "teams/admin/team_admin_kit.h"

#include <QPointer>

namespace orvane {

qint64 teamLookupFailureStatus(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so the empty case is answered first.
    if (!failure)
        return 0;
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return core.status();
    } catch (...) {
    }
    return 0;
}

TeamLookupState::TeamLookupState(TeamLookupInputs inputs, QObject *parent) : QObject(parent), inputs_(std::move(inputs))
{
}

QString TeamLookupState::joinModeLine() const
{
    if (!lookup_)
        return {};
    if (lookup_->joinMode == 1)
        return QStringLiteral("入群需要验证");
    if (lookup_->joinMode == 2)
        return QStringLiteral("不允许申请入群");
    return QStringLiteral("入群需要管理员审核");
}

QString TeamLookupState::statusText() const
{
    // The application outranks the lookup, which was read before it and is not refreshed. After an
    // accepted application lookup_->alreadyMember can still be false, yet the text is "已加入".
    if (application_) {
        if (application_->status == QLatin1String("accepted"))
            return QStringLiteral("已加入");
        if (application_->status == QLatin1String("rejected"))
            return QStringLiteral("申请被拒绝");
        // Any status other than the two above reads as waiting, while showsPendingHint() asks for
        // exactly "pending".
        return QStringLiteral("申请已提交，等待审批");
    }
    if (!lookup_)
        return {};
    if (!lookup_->inApp)
        return QStringLiteral("这个群不在岚帆里，不能从这里申请");
    if (lookup_->alreadyMember)
        return QStringLiteral("你已经在这个群里");
    if (lookup_->joinMode == 2)
        return QStringLiteral("该群不接受入群申请");
    return QStringLiteral("提交后由群主或管理员审批");
}

bool TeamLookupState::showsPendingHint() const
{
    return application_ && application_->status == QLatin1String("pending");
}

bool TeamLookupState::canApply() const
{
    // Any application, even a rejected one, ends the right to apply for the life of this object.
    return lookup_ && !application_ && lookup_->inApp && !lookup_->alreadyMember && lookup_->joinMode != 2;
}

QCoro::Task<void> TeamLookupState::load()
{
    QPointer<TeamLookupState> self(this);
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // The request works on a copy in the coroutine frame, so the lambda never reaches through this
    // after the object is gone.
    const TeamLookupInputs inputs = inputs_;
    auto read = co_await friendAttempt([&] {
        return inputs.screens.client->lookupTeam(inputs.screens.session.token, inputs.teamId);
    });
    if (!self)
        co_return;
    if (read.failure)
        self->error_ = teamAdminFailureText(read.failure);
    else
        self->lookup_ = std::move(read.value);
    self->loading_ = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> TeamLookupState::apply()
{
    // There is no wait between this test and setting submitting_, so a second click cannot start a
    // second request.
    if (!lookup_ || submitting_ || !canApply())
        co_return;
    QPointer<TeamLookupState> self(this);
    submitting_ = true;
    Q_EMIT changed();
    const TeamLookupInputs inputs = inputs_;
    const TeamLookup lookup = *lookup_;
    auto sent = co_await friendAttempt([&] {
        return submitTeamJoinApplication(inputs.screens.session.token, inputs.screens.client, lookup,
                                         inputs.applyOnCloud);
    });
    if (!self)
        co_return;
    self->submitting_ = false;
    // application_ stays empty on failure, so canApply() still holds and the user can try again.
    // submitting_ is cleared before changed so that listeners see the final state.
    if (sent.failure) {
        Q_EMIT self->changed();
        Q_EMIT self->snack(teamAdminFailureText(sent.failure));
        co_return;
    }
    self->application_ = std::move(sent.value);
    Q_EMIT self->changed();
}

} // namespace orvane

#include "moc_team_lookup_state.cpp"
