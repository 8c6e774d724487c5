/*
 * Handles the basic team requests: creating, reading, editing and looking up a team, inviting and
 * removing members, muting them and setting nicknames. State is split between the IM service,
 * which holds teams and members, and local tables for the side settings and the mute flags.
 * Handlers check membership, permission and input first, then open a TeamWrite, change one or both
 * stores and commit last. The code relies on teamRefuse not returning, since optionals are
 * dereferenced right after it. addTeamRoutes builds the one TeamDesk that all team route groups
 * share.
 */
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_teams_common.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_teams.h"

namespace orvane {

namespace {

// Picks one more than the highest id in teams_side, but at least 100001, then steps past ids the
// IM service already uses. If the highest stored id is 100007 and the service has a team 100008,
// the result is 100009. The id is not reserved until the caller saves the team.
QString teamsNewId(TeamDesk &desk)
{
    const std::optional<QVariant> highest = desk.context.db.scalar(
        QStringLiteral("SELECT MAX(CAST(team_id AS INTEGER)) FROM teams_side"));
    // MAX over an empty table yields one row holding NULL, so both a missing value and a null one
    // have to count as 0.
    qint64 next = std::max<qint64>(highest && !highest->isNull() ? highest->toLongLong() : 0, 100000) + 1;
    // Teams made directly in the IM service share the id space.
    while (desk.im().teams().team(QString::number(next)))
        ++next;
    return QString::number(next);
}

// Trims before checking, so a name of spaces counts as empty, and returns the trimmed text;
// callers must store the result rather than the raw input.
QString teamsCheckedName(const TeamDesk &desk, const QString &raw)
{
    const QString name = raw.trimmed();
    if (name.isEmpty())
        teamRefuse(400, QStringLiteral("群名称不能为空"));
    desk.requireText(ServiceTextField::TeamName, name);
    return name;
}

// An absent field keeps the current value, which lets a PATCH send only the switches it changes.
// With current 1, no value gives 1, 0 gives 0, and 2 is refused.
int teamsSwitch(const std::optional<qint64> &value, int current)
{
    if (!value)
        return current;
    if (*value != 0 && *value != 1)
        teamRefuse(400, kDevBadParameterText);
    return static_cast<int>(*value);
}

// Whether `actor` may act on `target`: the owner on anyone else, a manager on ordinary members.
void teamsRequireAbove(const NimTeamMember &actor, const NimTeamMember &target)
{
    // Equal roles are never above each other: an owner fails against the owner, a manager against
    // a manager. Nobody is above themselves either, so a caller that allows acting on oneself has
    // to test for that first, as teamsNick does.
    const bool above = actor.memberRole == NimTeamMemberRole::Owner
        ? target.memberRole != NimTeamMemberRole::Owner
        : actor.memberRole == NimTeamMemberRole::Manager && target.memberRole == NimTeamMemberRole::Normal;
    if (!above)
        teamRefuse(403, QStringLiteral("你没有权限对该成员执行此操作"));
}

// Reads the member from the IM service and returns a copy, so the role in it is the one held at
// the time of the call.
NimTeamMember teamsTarget(TeamDesk &desk, const QString &teamId, const QString &accid)
{
    const std::optional<NimTeamMember> target = desk.im().teams().member(teamId, accid);
    if (!target)
        teamRefuse(404, QStringLiteral("该用户不是群成员"));
    return *target;
}

// Inserts the flag row or updates the existing one, so callers need not know whether the member
// was ever muted. Lifting a mute stores 0 and keeps the row.
void teamsSetChatBanned(TeamDesk &desk, const QString &teamId, const QString &accid, bool banned)
{
    desk.context.db.run(QStringLiteral("INSERT INTO teams_member_flags (team_id, accid, chat_banned) VALUES (?, ?, ?) "
                                       "ON CONFLICT (team_id, accid) DO UPDATE SET chat_banned = excluded.chat_banned"),
                        {teamId, accid, banned ? 1 : 0});
}

DevReply teamsCreate(TeamDesk &desk, DevRequest &request)
{
    const QString name = teamsCheckedName(desk, teamRequiredText(request, "name"));
    QStringList members = teamBodyAccids(request, "member_accids");
    // The creator becomes the owner and is counted separately below, so naming oneself in the list
    // is harmless.
    members.removeAll(request.account);
    // Unknown accounts get their own 404 before the friendship rule is applied to the list as a
    // whole.
    for (const QString &accid : std::as_const(members)) {
        if (!desk.context.accounts.byAccid(accid))
            teamRefuse(404, QStringLiteral("邀请的用户不存在"));
    }
    // A team is made with friends; one text for every other name (a stranger, one who blocked
    // the maker), so the answer tells nobody who blocked whom.
    if (desk.rules().addableToTeam(request.account, QString(), members).size() != members.size())
        teamRefuse(403, QStringLiteral("只能邀请好友入群"));
    // The team id passed to the rules above was empty because the team has no id yet; it gets one
    // only after the invited list has been accepted.
    NimTeam team;
    team.teamId = teamsNewId(desk);
    team.name = name;
    team.ownerAccountId = request.account;
    team.joinMode = NimTeamJoinMode::Apply;
    // The default side settings go into the team's extension here and into the side table below,
    // so both start from the same values.
    const TeamDesk::Side side;
    team.serverExtension = TeamDesk::extensionOf(side);
    // The added 1 is the owner: with a limit of 200, 199 invited members pass and 200 are refused.
    if (members.size() + 1 > team.memberLimit)
        teamRefuse(403, QStringLiteral("群成员已达上限"));
    TeamWrite write(desk);
    desk.saveSide(team.teamId, side);
    desk.im().teams().create(team, members);
    // Built after the team exists but before the commit, so a failure while building it leaves the
    // commit unreached.
    const Json profile = desk.profileJson(team.teamId, request.account);
    write.commit();
    return DevReply::ok(profile);
}

DevReply teamsUpdate(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    const NimTeamMember me = desk.memberOf(teamId, request.account);
    // info and side are local copies. They are edited freely during the checks, and nothing is
    // stored until the write below.
    NimTeam info = desk.liveTeam(teamId);
    TeamDesk::Side side = desk.side(teamId);
    const std::optional<QString> name = teamBodyText(request, "name");
    const std::optional<QString> announcement = teamBodyText(request, "announcement");
    const std::optional<QString> intro = teamBodyText(request, "intro");
    const std::optional<QString> icon = teamBodyText(request, "icon");
    side.inviteMode = teamsSwitch(teamBodyInt(request, "invite_mode"), side.inviteMode);
    side.shareMode = teamsSwitch(teamBodyInt(request, "share_mode"), side.shareMode);
    side.cardDisabled = teamsSwitch(teamBodyInt(request, "card_disabled"), side.cardDisabled);
    // Asks whether a switch was sent, not whether it changed: sending the current value still
    // needs the permission for switches. A request with both switches and texts is checked once,
    // under the switch rule.
    const bool switches = request.has("invite_mode") || request.has("share_mode") || request.has("card_disabled");
    // A request without any known field succeeds and writes nothing.
    if (!name && !announcement && !intro && !icon && !switches)
        return DevReply::ok();
    // What members may do (invite, share the card, open cards) is the owner's to decide; the
    // team's public texts and icon are for all staff.
    desk.requireChange(me.accountId, teamId, switches ? ServiceTeamChange::Switches : ServiceTeamChange::Info);
    if (name)
        info.name = teamsCheckedName(desk, *name);
    if (announcement)
        desk.requireText(ServiceTextField::TeamText, *announcement);
    if (intro)
        desk.requireText(ServiceTextField::TeamText, *intro);
    if (announcement)
        info.announcement = *announcement;
    if (intro)
        info.intro = *intro;
    // An empty icon removes the avatar, while a missing one leaves it as it is.
    if (icon)
        info.avatar = icon->isEmpty() ? std::nullopt : std::optional<QString>(*icon);
    TeamWrite write(desk);
    desk.saveSide(teamId, side);
    // The IM service's team info is touched only when a text or the icon was sent; a change of
    // switches alone skips it.
    if (name || announcement || intro || icon)
        desk.im().teams().updateInfo(teamId, request.account, info);
    desk.syncExtension(teamId, request.account, side);
    write.commit();
    return DevReply::ok();
}

DevReply teamsLookup(TeamDesk &desk, DevRequest &request)
{
    // There is no membership check on this route: someone outside the team can look it up, and
    // already_member tells the two cases apart.
    const NimTeam team = desk.liveTeam(request.args.value(0));
    Json out = Json::object();
    out["team_id"] = utf8(team.teamId);
    out["name"] = utf8(team.name);
    out["member_count"] = team.memberCount;
    out["join_mode"] = static_cast<int>(team.joinMode);
    out["in_app"] = true;
    out["already_member"] = desk.im().teams().member(team.teamId, request.account).has_value();
    out["icon"] = utf8(team.avatar.value_or(QString()));
    out["owner_account_id"] = utf8(team.ownerAccountId);
    return DevReply::ok(out);
}

DevReply teamsInvite(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Invite);
    const QStringList accids = teamBodyAccids(request, "accids");
    if (accids.isEmpty())
        teamRefuse(400, QStringLiteral("请选择要邀请的成员"));
    // Friends who have not blocked the inviter join; everyone else is passed over, members
    // and strangers alike, without saying which is which.
    const QStringList added = desk.rules().addableToTeam(request.account, teamId, accids);
    QStringList skipped;
    // The skipped list keeps the order of the request: for A, B, C with only B addable, the reply
    // has B as added and A, C as skipped.
    for (const QString &accid : accids) {
        if (!added.contains(accid))
            skipped.append(accid);
    }
    TeamWrite write(desk);
    // With nobody to add, the IM service is not called, and the request still succeeds with every
    // name under skipped.
    if (!added.isEmpty())
        TeamDesk::requireOk(desk.im().teams().addMembers(teamId, request.account, added));
    write.commit();
    Json out = Json::object();
    out["added"] = Json::array();
    out["skipped"] = Json::array();
    for (const QString &accid : std::as_const(added))
        out["added"].push_back(utf8(accid));
    for (const QString &accid : std::as_const(skipped))
        out["skipped"].push_back(utf8(accid));
    return DevReply::ok(out);
}

DevReply teamsRemoveMember(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    const NimTeamMember me = desk.memberOf(teamId, request.account);
    const NimTeamMember target = teamsTarget(desk, teamId, request.args.value(1));
    // Comes before the rank check, which would refuse self-removal as well but with a 403 about
    // missing permission.
    if (target.accountId == me.accountId)
        teamRefuse(400, QStringLiteral("不能移除自己，请使用退出群聊"));
    desk.requireChange(me.accountId, teamId, ServiceTeamChange::Kick);
    teamsRequireAbove(me, target);
    TeamWrite write(desk);
    desk.im().teams().kickMembers(teamId, request.account, {target.accountId});
    // The mute flag is kept apart from the membership, so it is deleted in the same write;
    // otherwise the account would still be muted on joining again.
    desk.context.db.run(QStringLiteral("DELETE FROM teams_member_flags WHERE team_id = ? AND accid = ?"),
                        {teamId, target.accountId});
    write.commit();
    return DevReply::ok();
}

// One member's mute is for staff above that member; a batch is the owner's alone.
DevReply teamsChatBanMembers(TeamDesk &desk, DevRequest &request, const QStringList &accids, bool batch)
{
    const QString teamId = request.args.value(0);
    const NimTeamMember me = desk.memberOf(teamId, request.account);
    desk.requireChange(me.accountId, teamId, batch ? ServiceTeamChange::BatchMute : ServiceTeamChange::MemberMute);
    const std::optional<bool> banned = teamBodyBool(request, "chat_banned");
    if (!banned)
        teamRefuse(400, QStringLiteral("缺少必要参数"));
    if (accids.isEmpty() || accids.size() > 100)
        teamRefuse(400, QStringLiteral("请选择成员"));
    // Every target is checked before the first flag is written, so one stranger or higher-ranked
    // member refuses the whole batch. An owner who lists their own account is refused here too.
    for (const QString &accid : accids)
        teamsRequireAbove(me, teamsTarget(desk, teamId, accid));
    TeamWrite write(desk);
    for (const QString &accid : accids)
        teamsSetChatBanned(desk, teamId, accid, *banned);
    write.commit();
    return DevReply::ok();
}

DevReply teamsNick(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    const NimTeamMember me = desk.memberOf(teamId, request.account);
    const NimTeamMember target = teamsTarget(desk, teamId, request.args.value(1));
    // Members may rename themselves whatever their role; for anyone else the actor has to rank
    // above the target.
    if (target.accountId != me.accountId)
        teamsRequireAbove(me, target);
    desk.requireChange(me.accountId, teamId, ServiceTeamChange::Nickname);
    const QString nick = teamRequiredText(request, "team_nick").trimmed();
    desk.requireText(ServiceTextField::TeamNickname, nick);
    NimUpdateSelfMemberInfoParams params;
    params.teamNick = nick;
    TeamWrite write(desk);
    // The update is made in the target's name, not the caller's, because updateSelf changes the
    // account it is given. The rank and permission checks above are what allow that.
    TeamDesk::requireOk(desk.im().teams().updateSelf(target.accountId, teamId, desk.liveTeam(teamId).teamType, params));
    write.commit();
    return DevReply::ok();
}
} // namespace

void addTeamProfileRoutes(DevRouter &router, const TeamDeskPtr &desk)
{
    const auto route = [&router, desk](const char *method, const char *pattern,
                                        DevReply (*handler)(TeamDesk &, DevRequest &)) {
        addDeskRoute(router, desk, method, pattern, handler);
    };
    route("POST", "/api/v1/teams", teamsCreate);
    // Handlers are plain function pointers, which only a lambda without captures converts to.
    // memberOf is called here for its check alone, before the profile is built.
    route("GET", "/api/v1/teams/{}", [](TeamDesk &d, DevRequest &r) {
        d.memberOf(r.args.value(0), r.account);
        return DevReply::ok(d.profileJson(r.args.value(0), r.account));
    });
    route("PATCH", "/api/v1/teams/{}", teamsUpdate);
    route("GET", "/api/v1/teams/{}/lookup", teamsLookup);
    route("POST", "/api/v1/teams/{}/members", teamsInvite);
    route("DELETE", "/api/v1/teams/{}/members/{}", teamsRemoveMember);
    // The single and the batch route share one handler: this one wraps the account from the path
    // in a one-element list, the next takes the list from the body.
    route("POST", "/api/v1/teams/{}/members/{}/chat-banned", [](TeamDesk &d, DevRequest &r) {
        return teamsChatBanMembers(d, r, {r.args.value(1)}, false);
    });
    route("POST", "/api/v1/teams/{}/members/batch-chat-banned", [](TeamDesk &d, DevRequest &r) {
        return teamsChatBanMembers(d, r, teamBodyAccids(r, "accids"), true);
    });
    route("PATCH", "/api/v1/teams/{}/members/{}/nick", teamsNick);
}

// The route groups receive the same shared pointer, so they work on one desk, and it lives as long
// as any holder of that pointer.
void addTeamRoutes(DevRouter &router, DevContext &context)
{
    const auto desk = std::make_shared<TeamDesk>(context);
    addTeamProfileRoutes(router, desk);
    addTeamAdminRoutes(router, desk);
    addTeamContentRoutes(router, desk);
    addTeamRequestRoutes(router, desk);
}

} // namespace orvane
