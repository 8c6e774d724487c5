/*
 * Holds the panel's inputs and derives from them what the viewer may see and do. The shell pushes
 * snapshots through setInputs, which decides whether anything visible changed, reconciles the
 * local mute mode and windows with the server's, and emits changed for the view. The getters
 * compute their answers from the current inputs on each call; permissions rest mainly on ownRole.
 * The small input methods at the end forward to the shell's actions and change no state here.
 */
#include "desktop/panes/teams/dsk_team_panel_state.h"

#include "core/transport/core_failures.h"
#include "desktop/controls/dsk_fuzzy_hit.h"
#include "desktop/panes/teams/dsk_team_snapshot.h"

namespace orvane {

QString dskTeamPanelFailure(const std::exception_ptr &failure, const QString &fallback)
{
    const QString text = presentError(failure).trimmed();
    return text.isEmpty() ? fallback : text;
}

QString dskMuteModeLabel(int mode)
{
    if (mode == 1)
        return QStringLiteral("仅禁言普通成员");
    if (mode == 3)
        return QStringLiteral("禁言全体（含群主）");
    return QStringLiteral("不禁言");
}

QString dskSpeakSpanText(const SpeakSpan &span)
{
    // The separator is an en dash, written by code point because it is easily mistaken for a
    // hyphen in source.
    return formatSpeakMinute(span.start) + QChar(0x2013) + formatSpeakMinute(span.end);
}

DskTeamPanelState::DskTeamPanelState(DskTeamPanelAsk ask, QObject *parent) : QObject(parent), ask_(std::move(ask)) {}

void DskTeamPanelState::setInputs(DskTeamPanelInputs inputs)
{
    // The shell hands new inputs on every refresh; most carry the same data with new actions.
    const bool same = inputs.loading == inputs_.loading && inputs.error == inputs_.error &&
                      inputs.muted == inputs_.muted && inputs.team == inputs_.team;
    // The first inputs may equal the defaults (no team, no error, not loading), yet they still
    // have to be announced; shown_ lets them through.
    if (same && shown_) {
        // The new actions must be taken even when the data is equal, since the old closures may be
        // outdated. No signal is needed because the view reads nothing else from them here.
        inputs_.actions = std::move(inputs.actions);
        return;
    }
    shown_ = true;
    // The old team has to be saved before the assignment below overwrites it, as the
    // reconciliation compares old with new.
    const std::optional<DskTeamSnapshot> previous = std::move(inputs_.team);
    inputs_ = std::move(inputs);
    if (!inputs_.team) {
        // Without a team, overrides and errors have nothing to refer to. The busy flags stay,
        // since a coroutine in flight still clears its own.
        localMode_.reset();
        muteError_.reset();
        muteListOpen_ = false;
        localWindows_.reset();
        speakError_.reset();
    } else {
        // Only a change on the server's side overrides what the user has just applied: a
        // reload that brings the same values as before keeps the local ones.
        if (!previous || previous->chatBannedMode != inputs_.team->chatBannedMode)
            localMode_ = inputs_.team->chatBannedMode;
        const QList<SpeakSpan> before = previous ? previous->speakWindows : QList<SpeakSpan>{};
        const QList<SpeakSpan> &now = inputs_.team->speakWindows;
        // With no previous team and no windows now, both lists are empty and the override stays
        // unset; effectiveWindows then reads the snapshot, which is empty as well.
        const bool same = before.size() == now.size() && (before.isEmpty() || before == now);
        if (!same)
            localWindows_ = now;
    }
    Q_EMIT changed();
}

bool DskTeamPanelState::isViewer(const DskPerson &person) const
{
    const QString self = team() ? team()->selfAccid.trimmed() : QString();
    // A blank viewer matches nobody, not even an entry whose own account is blank.
    return !self.isEmpty() && person.accid.trimmed() == self;
}

QString DskTeamPanelState::ownRole() const
{
    if (!team())
        return QStringLiteral("member");
    const DskTeamSnapshot &snapshot = *team();
    if (!snapshot.selfAccid.trimmed().isEmpty()) {
        for (const DskPerson &member : snapshot.members) {
            // The viewer's first entry in the member list decides, ahead of the snapshot's flags,
            // which serve when no entry is found.
            if (isViewer(member))
                return dskTeamRoleOf(member);
        }
    }
    // Owner is tested first because dskTeamSnapshotFrom sets the manager flag for owners too; the
    // other order would report an owner as manager.
    if (snapshot.viewerIsOwner)
        return QStringLiteral("owner");
    if (snapshot.viewerIsManager)
        return QStringLiteral("manager");
    return QStringLiteral("member");
}

bool DskTeamPanelState::staff() const
{
    const QString role = ownRole();
    return role == QLatin1String("owner") || role == QLatin1String("manager");
}

bool DskTeamPanelState::mayInvite() const
{
    // Staff may invite in any mode, others when the mode is 1; a missing team counts as mode 1.
    return staff() || (team() ? team()->inviteMode : 1) == 1;
}

QList<DskTeamMemberChoice> DskTeamPanelState::memberMenu(const DskPerson &member) const
{
    QList<DskTeamMemberChoice> items;
    const QString own = ownRole();
    const QString role = dskTeamRoleOf(member);
    const bool other = !isViewer(member);
    if (own == QLatin1String("owner") && other && role != QLatin1String("owner"))
        items.append(role == QLatin1String("manager") ? DskTeamMemberChoice::managerOff : DskTeamMemberChoice::managerOn);
    // An owner is out of reach for everyone, and a manager for other managers. So an owner opening
    // a manager's menu gets managerOff, remove and a mute entry, while a manager opening the same
    // menu gets nothing.
    const bool below = role != QLatin1String("owner") && !(own == QLatin1String("manager") && role == QLatin1String("manager"));
    if (staff() && other && below) {
        items.append(DskTeamMemberChoice::remove);
        items.append(member.chatBanned ? DskTeamMemberChoice::unmute : DskTeamMemberChoice::mute);
    }
    return items;
}

QList<DskTeamDanger> DskTeamPanelState::dangers() const
{
    const QString own = ownRole();
    if (own == QLatin1String("owner"))
        return {DskTeamDanger::transfer, DskTeamDanger::dismiss};
    if (own == QLatin1String("manager"))
        return {DskTeamDanger::resign};
    return {DskTeamDanger::leave};
}

QString DskTeamPanelState::shownName() const
{
    const QString name = team() ? team()->name.trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("未命名群") : name;
}

int DskTeamPanelState::shownCount() const
{
    if (!team())
        return 0;
    // A count below 1 is treated as not given, so the length of the member list stands in for it.
    return team()->memberCount < 1 ? int(team()->members.size()) : team()->memberCount;
}

QString DskTeamPanelState::ownerLine() const
{
    if (team()) {
        for (const DskPerson &member : team()->members) {
            // An owner with a blank name is passed over, which leaves the dash unless another
            // owner entry has a name.
            if (dskTeamRoleOf(member) == QLatin1String("owner") && !member.name.trimmed().isEmpty())
                return QStringLiteral("群主 ") + member.name.trimmed();
        }
    }
    return QStringLiteral("群主 —");
}

QString DskTeamPanelState::roleLine() const
{
    return QStringLiteral("我的角色 ") + dskTeamRoleLabel(ownRole());
}

QString DskTeamPanelState::muteLine() const
{
    const int mode = team() ? team()->chatBannedMode : 0;
    if (mode == 1)
        return QStringLiteral("全员禁言中，仅群主与管理员可发言");
    if (mode == 3)
        return QStringLiteral("全员禁言中（含群主），解除后可发言");
    return QStringLiteral("未开启全员禁言");
}

void DskTeamPanelState::setFilter(const QString &text)
{
    // Equal text emits nothing, so a view that writes the filter back while handling changed does
    // not loop.
    if (text == filter_)
        return;
    filter_ = text;
    Q_EMIT changed();
}

QList<DskPerson> DskTeamPanelState::shownMembers() const
{
    if (!team())
        return {};
    if (filter_.trimmed().isEmpty())
        return team()->members;
    QList<DskPerson> shown;
    for (const DskPerson &member : team()->members) {
        // The role label is offered for matching next to the name, so members can be looked up by
        // role as well.
        if (dskFuzzyHit(filter_, {member.name, dskTeamRoleLabel(dskTeamRoleOf(member))}))
            shown.append(member);
    }
    return shown;
}

void DskTeamPanelState::pickMember(const DskPerson &member)
{
    // Calling an empty std::function throws, hence the test before this and the other forwarded
    // actions.
    if (inputs_.actions.onPerson)
        inputs_.actions.onPerson(member);
}

void DskTeamPanelState::setMuted(bool muted)
{
    // inputs_.muted is left alone; the new value shows once the shell passes it back through
    // setInputs.
    if (inputs_.actions.onMute)
        inputs_.actions.onMute(muted);
}

void DskTeamPanelState::ownerSend()
{
    // The permission is checked again here, so a call from a view built before the viewer lost
    // ownership does nothing.
    if (showsOwnerSend() && inputs_.actions.onOwnerSend)
        inputs_.actions.onOwnerSend();
}

void DskTeamPanelState::clearHistory()
{
    if (inputs_.actions.onClear)
        inputs_.actions.onClear();
}

void DskTeamPanelState::close()
{
    if (inputs_.actions.onClose)
        inputs_.actions.onClose();
}

} // namespace orvane

#include "moc_dsk_team_panel_state.cpp"
