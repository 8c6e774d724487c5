/*
 * Pure rules for the console: what a role may see, the texts shown, how switches map to team
 * values, and which pictures are accepted. The functions work from their arguments and keep no
 * changing state, so they need no order of calls. teamSwitchOn and teamSwitchUpdate are a pair
 * that must agree on the encoding of each switch.
 */
#include "teams/console/team_console_rules.h"

#include "teams/profile/team_profile_rules.h"

namespace orvane {

// Roles are matched exactly; another string, even an empty one, gets a plain member's plan. An
// owner gets neither resign nor leave, a manager only resign, and others only leave.
TeamConsolePlan teamConsolePlan(const QString &role)
{
    const bool owner = role == QLatin1String("owner");
    const bool manager = role == QLatin1String("manager");
    const bool staff = owner || manager;
    TeamConsolePlan plan;
    plan.staffHeader = staff;
    plan.overflowHint = owner;
    plan.joinRequests = staff;
    plan.quotaApply = staff;
    plan.adminEntry = owner;
    plan.muteAll = owner;
    plan.ownerSend = owner;
    plan.speakTappable = staff;
    plan.switches = owner;
    plan.clearMessages = owner;
    plan.memoryWipe = canWipeTeamMemory(role);
    plan.resign = manager;
    plan.leave = !staff;
    return plan;
}

QString teamMuteModeLabel(int mode)
{
    // A mode other than 1 and 3 reads as not muted, not just 0.
    switch (mode) {
    case 1:
        return QStringLiteral("仅禁言普通成员");
    case 3:
        return QStringLiteral("禁言全体（含群主）");
    default:
        return QStringLiteral("不禁言");
    }
}

QString teamMuteModeDoneText(int mode)
{
    // Mode 0 gets its own sentence; mode 1, for example, gives "已设为「仅禁言普通成员」".
    if (mode == 0)
        return QStringLiteral("已关闭全员禁言");
    return QStringLiteral("已设为「") + teamMuteModeLabel(mode) + QStringLiteral("」");
}

TeamSwitchTexts teamSwitchTexts(TeamSwitch which)
{
    // There is no default case, so the compiler can warn when a new TeamSwitch value is not
    // handled. InviteMode leaves the switch and returns at the end, which gives each path a
    // result.
    switch (which) {
    case TeamSwitch::CardDisabled:
        return {QStringLiteral("禁用名片"), QStringLiteral("开启后，群内点成员头像或昵称不会打开名片"),
                QStringLiteral("teamCardDisabled"), QStringLiteral("已禁用成员名片"),
                QStringLiteral("已允许打开成员名片")};
    case TeamSwitch::ShareMode:
        return {QStringLiteral("禁止分享群卡片"), QStringLiteral("开启后，普通成员不能分享群卡片"),
                QStringLiteral("teamShareMode"), QStringLiteral("已禁止分享群卡片"),
                QStringLiteral("已允许成员分享群卡片")};
    case TeamSwitch::InviteMode:
        break;
    }
    return {QStringLiteral("允许成员邀请好友"), QStringLiteral("开启后，普通成员可以邀请好友加入群"),
            QStringLiteral("teamInviteMode"), QStringLiteral("已允许成员邀请好友"), QStringLiteral("已关闭成员邀请")};
}

bool teamSwitchOn(TeamSwitch which, const TeamProfile &team)
{
    switch (which) {
    case TeamSwitch::CardDisabled:
        return teamCardDisabledOf(&team);
    case TeamSwitch::ShareMode:
        // The switch is a ban but the value is a permission, so 0 means on.
        return teamShareModeOf(team) == 0;
    case TeamSwitch::InviteMode:
        break;
    }
    return team.inviteMode == 1;
}

// Sets only the field of the given switch. Turning ShareMode on writes 0, the value teamSwitchOn
// reads as on.
TeamUpdate teamSwitchUpdate(TeamSwitch which, bool on)
{
    TeamUpdate update;
    switch (which) {
    case TeamSwitch::CardDisabled:
        update.cardDisabled = on ? 1 : 0;
        break;
    case TeamSwitch::ShareMode:
        update.shareMode = on ? 0 : 1;
        break;
    case TeamSwitch::InviteMode:
        update.inviteMode = on ? 1 : 0;
        break;
    }
    return update;
}

// With 12 members and a limit of 200, staff see "12 / 200 人" and others "12 人".
QString teamConsoleCountText(const TeamProfile &team, bool staff)
{
    const QString count = QString::number(team.members.size());
    if (staff)
        return count + QStringLiteral(" / ") + QString::number(team.memberLimit) + QStringLiteral(" 人");
    return count + QStringLiteral(" 人");
}

QString teamManagersText(const TeamProfile &team)
{
    qsizetype managers = 0;
    // The comparison adds 1 for a manager and 0 otherwise.
    for (const TeamMemberInfo &member : team.members)
        managers += member.role == QLatin1String("manager");
    return managers == 0 ? QStringLiteral("未设置") : QString::number(managers) + QStringLiteral(" 人");
}

QString teamClearOutcomeText(const TeamClearMessagesResult &result, bool localCleared)
{
    QString text;
    if (result.failed > 0) {
        // 8 cleared and 2 failed give "已清空 8 人，2 人失败", followed by the failed accounts if they are
        // listed.
        text = QStringLiteral("已清空 %1 人，%2 人失败").arg(result.cleared).arg(result.failed);
        if (!result.failedAccids.isEmpty())
            text += QStringLiteral("：") + result.failedAccids.join(QStringLiteral("、"));
    } else {
        text = QStringLiteral("已清空群聊记录");
    }
    if (!localCleared)
        text += QStringLiteral("。本机记录没有清掉");
    return text;
}

QString teamIconExt(const QString &fileName)
{
    // Accepts both separators. With neither, the result is -1 and the whole name is kept.
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const QString last = fileName.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or ending in one, has no extension. Dots in folder names are already
    // cut off: "a.b/photo.JPG" gives "jpg".
    if (dot < 0 || dot == last.size() - 1)
        return QString();
    return last.mid(dot + 1).toLower();
}

std::optional<QString> teamImageProblem(const QString &fileName, qint64 size)
{
    static const QStringList allowed{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("webp")};
    // The type is checked first, so an empty file of a wrong type is reported for its type. A size
    // exactly at the limit passes.
    if (!allowed.contains(teamIconExt(fileName)))
        return kTeamImageBadType;
    if (size > kTeamImageMaxBytes)
        return kTeamImageTooLarge;
    if (size <= 0)
        return kTeamImageEmpty;
    return std::nullopt;
}

} // namespace orvane
