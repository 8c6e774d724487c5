/*
 * Runs the user's team actions as coroutines: check that the action is allowed, ask if needed,
 * then call the callback from the inputs. Management, member and danger actions end in runAction,
 * which holds one busy flag and one error for them all; the announcement has its own pair and can
 * be saved alongside them. A dialog or a save may outlast this object, so a QPointer to it is
 * tested after the wait and before members are used. Callbacks needed after a dialog are read only
 * then, since the inputs may have been replaced while it was open.
 */
#include "desktop/panes/teams/dsk_team_panel_state.h"

#include "desktop/panes/teams/dsk_team_snapshot.h"

#include <QPointer>

namespace orvane {

QCoro::Task<bool> DskTeamPanelState::confirm(QString message, QString key, QString label)
{
    // A copy in the coroutine frame keeps the function alive through the wait, even if this object
    // and its ask_ are destroyed.
    auto ask = ask_.confirm;
    if (!ask)
        co_return false;
    QPointer<DskTeamPanelState> self(this);
    const bool yes = co_await ask(std::move(message), std::move(key), std::move(label));
    // A "yes" counts only if the state still exists, so a false result covers both a refusal and a
    // panel that has gone.
    co_return yes && self;
}

QCoro::Task<void> DskTeamPanelState::runAction(std::function<QCoro::Task<void>()> action)
{
    // One management, member or danger action at a time; a second one is dropped.
    if (actionBusy_ || !action)
        co_return;
    // Set before anything is awaited, so a second call made while this one waits is turned away.
    actionBusy_ = true;
    // The last action's error goes as the new one starts; the signal below then shows the busy
    // state without an old message.
    actionError_.reset();
    Q_EMIT changed();
    QPointer<DskTeamPanelState> self(this);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Stored rather than handled here, so that success and failure both pass the check on self
        // and both clear the busy flag.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    actionBusy_ = false;
    if (failure)
        actionError_ = dskTeamPanelFailure(failure, QStringLiteral("没有完成"));
    Q_EMIT changed();
}

QCoro::Task<void> DskTeamPanelState::changeAvatar()
{
    auto avatar = inputs_.actions.onAvatar;
    // The right to act is checked here as well as the callback, so a stale button cannot start the
    // action.
    if (avatar && staff())
        co_await runAction(avatar);
}

QCoro::Task<void> DskTeamPanelState::invite()
{
    auto invite = inputs_.actions.onInvite;
    if (invite && mayInvite())
        co_await runAction(invite);
}

QCoro::Task<void> DskTeamPanelState::rename()
{
    if (!team() || !staff() || !ask_.editName)
        co_return;
    auto ask = ask_.editName;
    QPointer<DskTeamPanelState> self(this);
    const std::optional<QString> name = co_await ask(team()->name);
    // No value means the dialog was left without saving; an earlier actionError_ stays as it was.
    if (!self || !name)
        co_return;
    // The dialog screened the name already; the lexicon may have changed while it was open.
    if (const std::optional<QString> blocked = ask_.screen ? ask_.screen(*name) : std::nullopt) {
        actionError_ = *blocked;
        Q_EMIT changed();
        co_return;
    }
    // Read after the dialog, so the save goes to the callback of the current inputs.
    auto save = inputs_.actions.onRename;
    if (!save)
        co_return;
    // Named, not a temporary: a lambda must not live in the coroutine frame.
    std::function<QCoro::Task<void>()> action = [save, name = *name] { return save(name); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DskTeamPanelState::editAnnouncement()
{
    if (announcementBusy_ || !showsAnnouncementEdit() || !ask_.editAnnouncement)
        co_return;
    auto ask = ask_.editAnnouncement;
    QPointer<DskTeamPanelState> self(this);
    // Without a team the editor opens empty instead of reading a null team.
    const std::optional<QString> text = co_await ask(team() ? team()->announcement : QString());
    // The busy flag is tested again because a second editor may have been opened before either one
    // set it. An empty text gets through, as only a missing value stops here.
    if (!self || !text || announcementBusy_ || !inputs_.actions.onAnnouncement)
        co_return;
    auto save = inputs_.actions.onAnnouncement;
    announcementBusy_ = true;
    announcementError_.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await save(*text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    announcementBusy_ = false;
    if (failure)
        announcementError_ = dskTeamPanelFailure(failure, QStringLiteral("公告没有改成"));
    Q_EMIT changed();
}

QCoro::Task<void> DskTeamPanelState::chooseMember(DskPerson member, DskTeamMemberChoice choice)
{
    // The menu is worked out afresh, so a choice offered by an earlier render but no longer
    // allowed is ignored.
    if (!memberMenu(member).contains(choice))
        co_return;
    QPointer<DskTeamPanelState> self(this);
    switch (choice) {
    case DskTeamMemberChoice::managerOn:
    case DskTeamMemberChoice::managerOff: {
        const bool grant = choice == DskTeamMemberChoice::managerOn;
        const QString message = grant ? QStringLiteral("将 ") + member.name + QStringLiteral(" 设为管理员？")
                                      : QStringLiteral("取消 ") + member.name + QStringLiteral(" 的管理员？");
        const bool yes = co_await confirm(message, QStringLiteral("dsk-team-manager-confirm"), QStringLiteral("确定"));
        // self is tested before inputs_ is read, as the question may have outlived the state. The
        // lambda below makes a non-empty function even around an empty act, so act itself has to
        // be tested before running it.
        auto act = self ? self->inputs_.actions.onManager : nullptr;
        std::function<QCoro::Task<void>()> action = [act, member, grant] { return act(member, grant); };
        if (yes && act)
            co_await runAction(std::move(action));
        break;
    }
    case DskTeamMemberChoice::remove: {
        const bool yes = co_await confirm(QStringLiteral("将 ") + member.name + QStringLiteral(" 移出群聊？"),
                                          QStringLiteral("dsk-team-remove-confirm"), QStringLiteral("确定"));
        auto act = self ? self->inputs_.actions.onRemove : nullptr;
        std::function<QCoro::Task<void>()> action = [act, member] { return act(member); };
        if (yes && act)
            co_await runAction(std::move(action));
        break;
    }
    case DskTeamMemberChoice::mute:
    case DskTeamMemberChoice::unmute: {
        // Muting and unmuting ask nothing first, so no wait comes before this read and self needs
        // no test.
        auto act = inputs_.actions.onMuteMember;
        const bool banned = choice == DskTeamMemberChoice::mute;
        std::function<QCoro::Task<void>()> action = [act, member, banned] { return act(member, banned); };
        if (act)
            co_await runAction(std::move(action));
        break;
    }
    }
}

QCoro::Task<void> DskTeamPanelState::danger(DskTeamDanger which)
{
    if (!dangers().contains(which))
        co_return;
    // A transfer leaves here because it needs a member picked before its confirmation can name
    // one.
    if (which == DskTeamDanger::transfer) {
        co_await transfer();
        co_return;
    }
    QString message;
    QString key;
    QString label = QStringLiteral("确定");
    if (which == DskTeamDanger::leave) {
        message = QStringLiteral("确定退出该群？");
        key = QStringLiteral("dsk-team-leave-confirm");
        label = QStringLiteral("退出");
    } else if (which == DskTeamDanger::resign) {
        message = QStringLiteral("卸任后将变回普通成员，并离开群管理控制台。");
        key = QStringLiteral("dsk-team-resign-confirm");
    } else {
        message = QStringLiteral("解散此群？解散后，所有成员都会退出，且无法恢复。");
        key = QStringLiteral("dsk-team-dismiss-confirm");
        label = QStringLiteral("解散");
    }
    QPointer<DskTeamPanelState> self(this);
    const bool yes = co_await confirm(message, key, label);
    if (!yes || !self)
        co_return;
    const DskTeamPanelActions &actions = inputs_.actions;
    // Any value other than leave and resign ends in dismiss, as it does for the messages above; a
    // new kind of danger needs its own branch in both places. The chosen callback is copied, so it
    // no longer depends on the inputs once awaited.
    auto act = which == DskTeamDanger::leave    ? actions.onLeave
               : which == DskTeamDanger::resign ? actions.onResign
                                                : actions.onDismiss;
    if (act)
        co_await runAction(act);
}

QCoro::Task<void> DskTeamPanelState::transfer()
{
    if (!team() || ownRole() != QLatin1String("owner"))
        co_return;
    QList<DskPerson> candidates;
    for (const DskPerson &member : team()->members) {
        // With owner A viewing and members B and C, the candidates are B and C.
        if (dskTeamRoleOf(member) != QLatin1String("owner") && !isViewer(member))
            candidates.append(member);
    }
    if (candidates.isEmpty()) {
        // No action has begun, so the error is set directly and the busy flag is left alone.
        actionError_ = QStringLiteral("没有可转让的成员");
        Q_EMIT changed();
        co_return;
    }
    auto pick = ask_.pickTransfer;
    if (!pick)
        co_return;
    QPointer<DskTeamPanelState> self(this);
    const std::optional<DskPerson> chosen = co_await pick(candidates);
    if (!self || !chosen)
        co_return;
    const bool yes = co_await confirm(QStringLiteral("将群主转让给 ") + chosen->name +
                                          QStringLiteral("？转让后你将成为普通成员。"),
                                      QStringLiteral("dsk-team-transfer-confirm"), QStringLiteral("确定"));
    auto act = self ? self->inputs_.actions.onTransfer : nullptr;
    // The closure carries its own copy of the chosen person for the duration of the action.
    std::function<QCoro::Task<void>()> action = [act, member = *chosen] { return act(member); };
    if (yes && act)
        co_await runAction(std::move(action));
}

} // namespace orvane
