/*
 * Lets a user apply to join a team from a shared card. TeamCardJoinState derives the texts and the
 * right to apply from the lookup it was given, plus the application once one is sent. apply() goes
 * through submitTeamJoinApplication, which for join mode 1 applies on the IM side before it posts
 * to the product server. loadIntro() is independent of that and just adds the team's intro when it
 * can be read.
 */
#include "teams/team_card_join.h"

#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "friends/friend_attempt.h"
#include "im/teams/team_ops.h"

#include <QPointer>

namespace orvane {

TeamApplyOnCloud teamApplyOnCloudWith(NimSdk &sdk)
{
    // Only the address is kept, so the SDK has to outlive the returned callable.
    NimSdk *held = &sdk;
    // The operation needs only the SDK once started, not the ops object.
    return [held](QString teamId, QString postscript) {
        NimTeamOps ops(*held);
        return ops.applyJoinTeamOnCloud(std::move(teamId), std::optional<QString>(std::move(postscript)));
    };
}

QCoro::Task<TeamJoinApplication> submitTeamJoinApplication(QString token, std::shared_ptr<CoreClient> client,
                                                           TeamLookup lookup, TeamApplyOnCloud applyOnCloud)
{
    if (lookup.joinMode == 1) {
        // Posting only to the product server would leave an application the IM side never
        // sees, so the team's managers could never let the user in.
        if (!applyOnCloud)
            throw StateError(QStringLiteral("申请入群失败"));
        // Awaited before the post below, so when the IM application throws, nothing is sent to the
        // product server.
        co_await applyOnCloud(lookup.teamId, kTeamJoinPostscript);
    }
    // The client must not be null here; apply() checks that before it calls.
    co_return co_await client->applyJoinTeam(token, lookup.teamId, kTeamJoinPostscript);
}

TeamCardJoinState::TeamCardJoinState(std::shared_ptr<CoreClient> client, SessionInfo session, TeamLookup lookup,
                                     TeamApplyOnCloud applyOnCloud, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session)), lookup_(std::move(lookup)),
      applyOnCloud_(std::move(applyOnCloud))
{
}

QString TeamCardJoinState::displayName() const
{
    const QString name = lookup_.name.trimmed();
    return name.isEmpty() ? QStringLiteral("群聊") : name;
}

QString TeamCardJoinState::memberLine() const
{
    return QString::number(lookup_.memberCount) + QStringLiteral("人");
}

bool TeamCardJoinState::canApply() const
{
    // A stored application blocks another one whatever its status, a rejected one included.
    return !application_ && lookup_.inApp && !lookup_.alreadyMember && lookup_.joinMode != 2;
}

QString TeamCardJoinState::status() const
{
    // Once an application exists, its status outranks what the lookup says. A value other than
    // accepted or rejected reads as waiting for the managers.
    if (application_) {
        if (application_->status == QLatin1String("accepted"))
            return QStringLiteral("已加入");
        if (application_->status == QLatin1String("rejected"))
            return QStringLiteral("申请被拒绝");
        return QStringLiteral("申请已提交，等待管理员审核");
    }
    if (!lookup_.inApp)
        return QStringLiteral("这个群不在岚帆里，不能从这里申请");
    if (lookup_.joinMode == 2)
        return QStringLiteral("该群不接受入群申请");
    if (lookup_.joinMode == 1)
        return QStringLiteral("入群需要验证");
    return QStringLiteral("确认后加入该群");
}

QCoro::Task<void> TeamCardJoinState::loadIntro()
{
    if (!client_)
        co_return;
    QPointer<TeamCardJoinState> self(this);
    auto read = co_await friendAttempt([&] { return client_->getTeam(session_.token, lookup_.teamId); });
    // The intro is an extra: a failed read or a blank text leaves the card as it is, without a
    // message.
    if (!self || read.failure)
        co_return;
    const QString intro = read.value.intro.value_or(QString()).trimmed();
    if (intro.isEmpty())
        co_return;
    self->intro_ = intro;
    Q_EMIT self->changed();
}

QCoro::Task<void> TeamCardJoinState::apply()
{
    // submitting_ stops a second press while the first request is still out; canApply() does not
    // look at it.
    if (submitting_ || application_ || !canApply() || !client_)
        co_return;
    QPointer<TeamCardJoinState> self(this);
    submitting_ = true;
    Q_EMIT changed();
    auto sent = co_await friendAttempt(
        [&] { return submitTeamJoinApplication(session_.token, client_, lookup_, applyOnCloud_); });
    if (!self)
        co_return;
    self->submitting_ = false;
    // application_ stays empty on failure, so canApply() still holds and the user can try again.
    if (sent.failure) {
        Q_EMIT self->changed();
        Q_EMIT self->snack(presentError(sent.failure));
        co_return;
    }
    self->application_ = std::move(sent.value);
    Q_EMIT self->changed();
}

} // namespace orvane

#include "moc_team_card_join.cpp"
