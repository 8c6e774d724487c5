/*
 * Decides whether an account may write to another, post in a team, change a team or bring others
 * into it. The permission checks run in a fixed order and the first refusal is the answer,
 * carrying a code and a text for the user. Roles and membership come from the IM service, while
 * mutes, modes and friendships come from the database; both are looked up again on each call, so a
 * change counts from the next question on. When members join, their waiting applications are
 * settled in the same database.
 */
#include "devserver/server/dev_service_rules.h"

#include "core/base/json_in.h"
#include "core/records/chat_card.h"
#include "core/records/speak_span.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/routes_friends_store.h"
#include "devserver/server/team_locks.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_message.h"
#include "imsdk/nim_team.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_teams.h"

#include <QSqlQuery>

namespace orvane {

namespace {

NimStatus devRulesRefuse(const QString &text, int code = nimcode::kForbidden)
{
    return NimStatus::failure(code, text);
}

NimStatus devRulesNotReady()
{
    // The code differs from the default kForbidden, so a caller can tell a service that is not
    // ready from a rule that said no.
    return devRulesRefuse(QStringLiteral("服务暂不可用，请稍后再试"), nimcode::kUnavailable);
}

// The text is compared again in muteRefusal, where "member" is the role that mode 1 silences, so
// the two places must change together. A value outside the enum also ends as "member", the role
// with the fewest rights.
QString devRulesRoleText(NimTeamMemberRole role)
{
    switch (role) {
    case NimTeamMemberRole::Owner: return QStringLiteral("owner");
    case NimTeamMemberRole::Manager: return QStringLiteral("manager");
    case NimTeamMemberRole::Normal: break;
    }
    return QStringLiteral("member");
}

bool devRulesStaff(const NimTeamMember &member)
{
    return member.memberRole == NimTeamMemberRole::Owner || member.memberRole == NimTeamMemberRole::Manager;
}

enum class DevRulesNeed { Anyone, Member, Staff, Owner };

// There is no default label on purpose of safety in one direction: a change that is not listed
// falls through to Owner, the strictest need.
DevRulesNeed devRulesNeedOf(ServiceTeamChange change)
{
    switch (change) {
    case ServiceTeamChange::Apply:
        return DevRulesNeed::Anyone;
    case ServiceTeamChange::Nickname:
    case ServiceTeamChange::Invite: // staff too while the invite mode is 0, see mayChangeTeam
        return DevRulesNeed::Member;
    case ServiceTeamChange::Info:
    case ServiceTeamChange::MemberMute:
    case ServiceTeamChange::SpeakWindows:
    case ServiceTeamChange::Decide:
    case ServiceTeamChange::Kick:
    case ServiceTeamChange::Wipe:
    case ServiceTeamChange::Upgrade:
        return DevRulesNeed::Staff;
    case ServiceTeamChange::Switches:
    case ServiceTeamChange::MuteMode:
    case ServiceTeamChange::BatchMute:
    case ServiceTeamChange::Managers:
    case ServiceTeamChange::Transfer:
    case ServiceTeamChange::Dismiss:
    case ServiceTeamChange::Clear:
    case ServiceTeamChange::Pin:
    case ServiceTeamChange::OwnerSend:
    case ServiceTeamChange::OwnerEdit:
        break;
    }
    return DevRulesNeed::Owner;
}

} // namespace

// Keeps bare pointers and owns neither object, so both must stay alive until detach() or another
// attach().
void DevServiceRules::attach(DevDatabase &db, ImServiceSide &im)
{
    db_ = &db;
    im_ = &im;
}

void DevServiceRules::detach()
{
    db_ = nullptr;
    im_ = nullptr;
}

NimStatus DevServiceRules::mayMessage(const QString &sender, const QString &receiver, const NimMessage *message) const
{
    if (!attached())
        return devRulesNotReady();
    // The service's own accounts (the official one) are written to and read by anyone.
    if (sender != receiver && !im_->accounts().isSystem(receiver)) {
        // Only friends speak one to one, also in a conversation that exists from before: a
        // former friend keeps its history to read, not a way to write.
        if (!devAreFriends(*db_, sender, receiver))
            return devRulesRefuse(QStringLiteral("请先添加对方为好友"));
        // The first account is the one who blocks. A block set by the sender against the receiver
        // is not looked at here.
        if (devHasBlocked(*db_, receiver, sender))
            return devRulesRefuse(QStringLiteral("消息已发出，但被对方拒收了"));
    }
    // Without a message the question is only about the two accounts. With one, the card check also
    // applies to notes to oneself and to system accounts, which skip the friendship test above.
    return message ? cardRefusal(sender, *message) : nimOk();
}

// Filters instead of refusing: the accounts that pass come back in their given order, and the
// others are left out without a reason. An empty answer can therefore also mean that the rules are
// not attached.
QStringList DevServiceRules::addableToTeam(const QString &actor, const QString &teamId,
                                           const QStringList &accounts) const
{
    QStringList out;
    if (!attached())
        return out;
    // Friends only, and none who blocked the one bringing them in: a team is a way to reach
    // someone, so it is no way round a refusal.
    for (const QString &account : accounts) {
        // Repeats are dropped against the accounts already accepted: a list of a, b, a gives at
        // most a, b.
        if (account == actor || out.contains(account) || !im_->accounts().exists(account))
            continue;
        // With an empty team id there is no membership to look up, so this test is skipped.
        if (!teamId.isEmpty() && im_->teams().member(teamId, account))
            continue;
        if (devAreFriends(*db_, actor, account) && !devHasBlocked(*db_, account, actor))
            out.append(account);
    }
    return out;
}

NimStatus DevServiceRules::mayPost(const QString &sender, const QString &teamId, ServicePost post,
                                   const NimMessage *message) const
{
    if (!attached())
        return devRulesNotReady();
    const std::optional<NimTeam> team = im_->teams().team(teamId);
    // A dissolved team answers just like one that never existed, while mayChangeTeam gives the two
    // cases different texts.
    if (!team || !team->isValidTeam)
        return devRulesRefuse(QStringLiteral("群不存在"), nimcode::kNotFound);
    const std::optional<NimTeamMember> member = im_->teams().member(teamId, sender);
    if (!member)
        return devRulesRefuse(QStringLiteral("你不是该群成员"));
    // The lock comes before the check of the post's kind, so it also stops what an owner sends on
    // behalf of a member.
    if (const NimStatus locked = lockRefusal(teamId, true); !locked.ok())
        return locked;
    // The owner's send in a member's name is the owner's word: the member's mute is not the
    // owner's, and the windows and team-wide mute do not hold the owner's console either.
    if (post == ServicePost::Message) {
        if (const NimStatus muted = muteRefusal(sender, teamId, devRulesRoleText(member->memberRole)); !muted.ok())
            return muted;
    }
    if (message && (post == ServicePost::Message || post == ServicePost::OnBehalf))
        return cardRefusal(sender, *message);
    return nimOk();
}

NimStatus DevServiceRules::mayChangeTeam(const QString &actor, const QString &teamId, ServiceTeamChange change) const
{
    if (!attached())
        return devRulesNotReady();
    const std::optional<NimTeam> team = im_->teams().team(teamId);
    if (!team)
        return devRulesRefuse(QStringLiteral("群不存在"), nimcode::kNotFound);
    if (!team->isValidTeam)
        return devRulesRefuse(QStringLiteral("群已解散"), nimcode::kNotFound);
    // The table gives the starting need, and only Invite can be raised above it by the team's own
    // setting.
    DevRulesNeed need = devRulesNeedOf(change);
    if (change == ServiceTeamChange::Invite) {
        const std::optional<QVariant> mode =
            db_->scalar(QStringLiteral("SELECT invite_mode FROM teams_side WHERE team_id = ?"), {teamId});
        // Invite mode 1, or no row for the team, leaves inviting open to members; any other number
        // asks for staff.
        if (mode && mode->toInt() != 1)
            need = DevRulesNeed::Staff;
    }
    // An applicant need not be a member, so Apply skips the role checks but still meets the team's
    // lock below.
    if (need != DevRulesNeed::Anyone) {
        const std::optional<NimTeamMember> member = im_->teams().member(teamId, actor);
        if (!member)
            return devRulesRefuse(QStringLiteral("你不是该群成员"));
        if (need == DevRulesNeed::Staff && !devRulesStaff(*member))
            return devRulesRefuse(QStringLiteral("只有群主或管理员可以执行此操作"));
        if (need == DevRulesNeed::Owner && member->memberRole != NimTeamMemberRole::Owner)
            return devRulesRefuse(QStringLiteral("只有群主可以执行此操作"));
    }
    // Asked last, so an actor without the needed role hears about the role and not about the lock.
    return lockRefusal(teamId, false);
}

void DevServiceRules::joined(const QString &teamId, const QStringList &accounts)
{
    if (!attached())
        return;
    // However they got in (an invitation, an IM acceptance, a free join), a waiting
    // application is settled: staff would count it, and a later decision must not pass.
    for (const QString &account : accounts) {
        // Only pending rows change, so an application already decided keeps its result, and an
        // account that never applied matches nothing. Running this twice does no harm.
        db_->run(QStringLiteral("UPDATE teams_applications SET status = 'accepted' WHERE team_id = ? AND "
                                "applicant_accid = ? AND status = 'pending'"),
                 {teamId, account});
    }
}

NimStatus DevServiceRules::cardRefusal(const QString &sender, const NimMessage &message) const
{
    // Read as the clients read a card, so what is refused is exactly what they would show.
    const QString extension = message.serverExtension.value_or(QString()).trimmed();
    // From here on, anything that does not read as a team card with a team id passes: this check
    // judges cards, not the form of the extension.
    if (extension.isEmpty())
        return nimOk();
    const std::optional<Json> decoded = parseJsonIn(extension);
    if (!decoded || !decoded->is_object())
        return nimOk();
    const auto found = decoded->find("card");
    const std::optional<ChatCard> card = found == decoded->end() ? std::nullopt : ChatCard::fromJson(*found);
    if (!card || !card->isTeam() || !card->teamId)
        return nimOk();
    const std::optional<QVariant> shareMode =
        db_->scalar(QStringLiteral("SELECT share_mode FROM teams_side WHERE team_id = ?"), {*card->teamId});
    // Sharing is stopped only by a stored 0; a team without a row lets its card through.
    if (!shareMode || shareMode->toInt() != 0)
        return nimOk();
    // The role is looked up in the team on the card, which can differ from the team or person the
    // message goes to.
    const std::optional<NimTeamMember> member = im_->teams().member(*card->teamId, sender);
    if (member && devRulesStaff(*member))
        return nimOk();
    return devRulesRefuse(QStringLiteral("该群已禁止分享群卡片"));
}

NimStatus DevServiceRules::lockRefusal(const QString &teamId, bool speaking) const
{
    // The lock is judged at the service's present time. Both locked states refuse speech and
    // changes alike, and the flag only picks the wording.
    switch (devTeamLock(*db_, teamId, im_->nowMs()).state) {
    case DevTeamLock::State::Banned:
        return devRulesRefuse(speaking ? QStringLiteral("该群已被管理员封禁，成员无法发言")
                                       : QStringLiteral("该群已被管理员封禁，无法修改"));
    case DevTeamLock::State::Frozen:
        return devRulesRefuse(speaking ? QStringLiteral("该群已被冻结，成员暂时无法发言")
                                       : QStringLiteral("该群已被冻结，暂时无法修改"));
    case DevTeamLock::State::None:
        break;
    }
    return nimOk();
}

// Tests the personal mute, then the team-wide mode, then the speaking windows, so the user is told
// the most personal reason first.
NimStatus DevServiceRules::muteRefusal(const QString &sender, const QString &teamId, const QString &role) const
{
    // The role plays no part here: a flagged owner or manager is silenced too.
    const std::optional<QVariant> banned = db_->scalar(
        QStringLiteral("SELECT chat_banned FROM teams_member_flags WHERE team_id = ? AND accid = ?"), {teamId, sender});
    if (banned && banned->toInt() != 0)
        return devRulesRefuse(QStringLiteral("你已被禁言，无法发送消息"));
    // These defaults stand when the team has no row: no team-wide mute and no windows.
    int mode = 0;
    std::optional<Json> windowList;
    QSqlQuery side = db_->run(
        QStringLiteral("SELECT chat_banned_mode, speak_windows FROM teams_side WHERE team_id = ?"), {teamId});
    if (side.next()) {
        mode = side.value(0).toInt();
        windowList = parseJsonIn(side.value(1).toString().toUtf8());
    }
    // Mode 3 silences the owner too; mode 1 only ordinary members.
    if (mode == 3)
        return devRulesRefuse(QStringLiteral("全员禁言中（含群主），解除后可发言"));
    if (mode == 1 && role == QLatin1String("member"))
        return devRulesRefuse(QStringLiteral("全员禁言中，仅群主与管理员可发言"));
    // A null pointer is passed when there was no row or its text did not parse.
    const QList<SpeakSpan> windows = parseSpeakWindows(windowList ? &*windowList : nullptr, std::nullopt, std::nullopt);
    // Milliseconds become microseconds: 1,500 turns into 1,500,000.
    const Instant now = Instant(im_->nowMs()) * 1000;
    if (memberOutsideSpeakWindows(now, role, windows))
        return devRulesRefuse(speakWindowsClosedMessage(windows));
    return nimOk();
}

} // namespace orvane
