/*
 * Holds the loaded team beside an editable list of ticked ids, and saves by sending the difference
 * between the two. load() fills team_, remarks_ and selected_ together, toggle() changes selected_
 * alone, and save() resets team_ and selected_ from the read-back. The coroutines copy the client,
 * token and team id before they wait, and touch the members afterwards through a QPointer that
 * they test first.
 */
#include "teams/admin/managers/team_admin_picker_state.h"

#include "teams/members/team_member_remarks.h"

#include "contacts/person_chain.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "teams/admin/team_admin_kit.h"

#include <QPointer>

namespace orvane {
namespace {

const QString kManager = QStringLiteral("manager");
const QString kOwner = QStringLiteral("owner");

// An empty string means that the id is not in the team; toggle() relies on this to turn away
// unknown ids.
QString roleIn(const TeamProfile &team, const QString &accid)
{
    for (const TeamMemberInfo &member : team.members)
        if (member.accid == accid)
            return member.role;
    return {};
}

} // namespace

QString TeamAdminSaveOutcome::text() const
{
    QStringList parts;
    if (!failures.isEmpty())
        parts.append(QStringLiteral("失败：") + failures.join(QStringLiteral("、")));
    if (!mismatches.isEmpty())
        parts.append(QStringLiteral("回读不一致：") + mismatches.join(QStringLiteral("、")));
    return parts.join(QStringLiteral("；"));
}

QStringList teamManagerAccids(const TeamProfile &team)
{
    QStringList accids;
    for (const TeamMemberInfo &member : team.members)
        if (member.role == kManager)
            accids.append(member.accid);
    return accids;
}

TeamAdminPickerState::TeamAdminPickerState(TeamAdminPickerInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs))
{
}

// Without a loaded team this is false, which also keeps canSave() false.
bool TeamAdminPickerState::selfIsOwner() const
{
    return team_ && roleIn(*team_, inputs_.screens.session.accid) == kOwner;
}

QList<TeamMemberInfo> TeamAdminPickerState::candidates() const
{
    QList<TeamMemberInfo> list;
    if (team_)
        for (const TeamMemberInfo &member : team_->members)
            if (member.role != kOwner)
                list.append(member);
    return list;
}

QStringList TeamAdminPickerState::currentManagers() const
{
    return team_ ? teamManagerAccids(*team_) : QStringList{};
}

QString TeamAdminPickerState::labelOf(const TeamMemberInfo &member) const
{
    // value() gives an empty string for an id without a remark; it is passed on as nullopt so that
    // it counts as no remark.
    const QString remark = remarks_.value(member.accid);
    return personChainName(member.accid, member.nickname, remark.isEmpty() ? std::nullopt : std::optional(remark),
                           member.teamNick);
}

QCoro::Task<void> TeamAdminPickerState::load()
{
    QPointer<TeamAdminPickerState> self(this);
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, the counter
    // stands at 2, and load 1 leaves without touching the members, whichever finishes first.
    const int generation = ++loadGeneration_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    // The results are gathered in locals, so a failure partway leaves the earlier team, remarks
    // and ticks as they were.
    std::optional<TeamProfile> loaded;
    QHash<QString, QString> remarks;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing client ends up in error_ like a failed request.
        if (!client)
            throw StateError(QStringLiteral("缺少服务端连接"));
        loaded = co_await client->getTeam(token, inputs_.teamId);
        remarks = co_await loadFriendRemarks(client, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->loadGeneration_ != generation)
        co_return;
    self->loading_ = false;
    if (failure) {
        self->error_ = presentError(failure);
    } else {
        self->team_ = std::move(loaded);
        self->remarks_ = std::move(remarks);
        self->selected_ = teamManagerAccids(*self->team_);
    }
    Q_EMIT self->changed();
}

void TeamAdminPickerState::toggle(const QString &accid)
{
    if (saving_ || !team_)
        return;
    const QString role = roleIn(*team_, accid);
    // Keeping the owner and unknown ids out of selected_ here also keeps them out of the requests
    // that save() derives from it.
    if (role.isEmpty() || role == kOwner)
        return;
    // removeOne() returns false when the id was not ticked, and only then is it appended.
    if (!selected_.removeOne(accid))
        selected_.append(accid);
    Q_EMIT changed();
}

QCoro::Task<void> TeamAdminPickerState::save()
{
    if (!team_ || saving_ || !selfIsOwner())
        co_return;
    // With managers a and b and ticks b and c, toAdd is c and toRemove is a; b is in both lists
    // and gets no request. With equal lists no change is sent, but the team is still read back.
    const QStringList managers = teamManagerAccids(*team_);
    QStringList toAdd;
    for (const QString &accid : std::as_const(selected_))
        if (!managers.contains(accid))
            toAdd.append(accid);
    QStringList toRemove;
    for (const QString &accid : managers)
        if (!selected_.contains(accid))
            toRemove.append(accid);

    // Set before the first wait, so that toggle() and a second save() are turned away while the
    // requests run.
    saving_ = true;
    Q_EMIT changed();
    QPointer<TeamAdminPickerState> self(this);
    // What the requests need is copied: the page may go while they run.
    const std::shared_ptr<CoreClient> client = inputs_.screens.client;
    const QString token = inputs_.screens.session.token;
    const QString teamId = inputs_.teamId;
    TeamAdminSaveOutcome outcome;
    QStringList refused;
    // A failed change is listed and the others still go: the read-back shows what held. The
    // changes the user asked for all go out, also when the page closes meanwhile.
    for (const QString &accid : std::as_const(toAdd)) {
        try {
            co_await client->addTeamManager(token, teamId, accid);
        } catch (...) {
            refused.append(accid);
            outcome.failures.append(accid + QStringLiteral("（") + presentError(std::current_exception()) + QStringLiteral("）"));
        }
    }
    for (const QString &accid : std::as_const(toRemove)) {
        try {
            co_await client->removeTeamManager(token, teamId, accid);
        } catch (...) {
            refused.append(accid);
            outcome.failures.append(accid + QStringLiteral("（") + presentError(std::current_exception()) + QStringLiteral("）"));
        }
    }
    std::optional<TeamProfile> readBack;
    try {
        readBack = co_await client->getTeam(token, teamId);
    } catch (...) {
        outcome.failures.append(QStringLiteral("回读失败（") + presentError(std::current_exception()) + QStringLiteral("）"));
    }
    if (!self)
        co_return;
    // If the read-back failed, team_ and selected_ stay as they were, so saving again sends the
    // same difference.
    if (readBack) {
        // A disagreement is a change the server took that did not show; a refused change is
        // already listed with its reason.
        for (const QString &accid : std::as_const(toAdd))
            if (!refused.contains(accid) && roleIn(*readBack, accid) != kManager)
                outcome.mismatches.append(accid);
        // An id that is no longer in the team has an empty role: that counts as removed here, but
        // as a mismatch in the loop for additions above.
        for (const QString &accid : std::as_const(toRemove))
            if (!refused.contains(accid) && roleIn(*readBack, accid) == kManager)
                outcome.mismatches.append(accid);
        // The managers are taken from readBack before it is moved into team_. A refused addition
        // loses its tick here.
        self->selected_ = teamManagerAccids(*readBack);
        self->team_ = std::move(readBack);
    }
    self->saving_ = false;
    Q_EMIT self->changed();
    if (!outcome.clean()) {
        Q_EMIT self->snack(outcome.text());
        co_return;
    }
    Q_EMIT self->closeRequested(kSavedText);
}

} // namespace orvane

#include "moc_team_admin_picker_state.cpp"
