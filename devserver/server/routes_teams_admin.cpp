/*
 * Handles the running of a team: appointing and dismissing managers, transferring ownership,
 * leaving, dissolving, speaking windows and the team-wide mute. Each handler starts with memberOf
 * on the team from the path, then checks permission where the action needs one, validates its
 * input and makes its changes between opening a TeamWrite and committing it. Roles and ownership
 * change in the IM service, windows and mute mode in the team's side settings, and single mutes in
 * teams_member_flags, which has to be kept in step when a member leaves or becomes owner.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/routes_teams_common.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_teams.h"

namespace orvane {

namespace {
// The refusal text in teamsCheckedWindows spells out 10, so the two have to change together.
constexpr int kTeamsAdminWindowLimit = 10;
// The last minute of a day counted from 0: 24 * 60 - 1.
constexpr qint64 kTeamsAdminLastMinute = 1439;

// Refuses with 404 when the account is not in the team. teamsTransfer calls it for that check
// alone and ignores the result.
NimTeamMember teamsAdminMember(TeamDesk &desk, const QString &teamId, const QString &accid)
{
    const std::optional<NimTeamMember> member = desk.im().teams().member(teamId, accid);
    if (!member)
        teamRefuse(404, QStringLiteral("该用户不是群成员"));
    return *member;
}

DevReply teamsAddManager(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Managers);
    const NimTeamMember target = teamsAdminMember(desk, teamId, teamRequiredText(request, "accid").trimmed());
    // Only the owner is turned away; a member who is already a manager passes and is set again.
    if (target.memberRole == NimTeamMemberRole::Owner)
        teamRefuse(400, QStringLiteral("群主不能设为管理员"));
    TeamWrite write(desk);
    desk.im().teams().setManager(teamId, request.account, target.accountId, true);
    write.commit();
    return DevReply::ok();
}

DevReply teamsRemoveManager(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    // A manager may step down, as anyone may leave, also from a locked team; only the owner
    // removes another.
    if (request.args.value(1) != request.account)
        desk.requireChange(request.account, teamId, ServiceTeamChange::Managers);
    const NimTeamMember target = teamsAdminMember(desk, teamId, request.args.value(1));
    // The permission check is skipped for one's own account, so this role check is what stops an
    // owner or ordinary member who names themselves.
    if (target.memberRole != NimTeamMemberRole::Manager)
        teamRefuse(400, QStringLiteral("该成员不是管理员"));
    TeamWrite write(desk);
    desk.im().teams().setManager(teamId, request.account, target.accountId, false);
    write.commit();
    return DevReply::ok();
}

DevReply teamsTransfer(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Transfer);
    const QString next = teamRequiredText(request, "new_owner_accid").trimmed();
    // 1 asks the former owner to leave as well; 2 keeps them in the team.
    const qint64 leave = teamBodyInt(request, "leave").value_or(2);
    if (leave != 1 && leave != 2)
        teamRefuse(400, kDevBadParameterText);
    // Tested before the membership lookup, which the owner would pass as a member of the team.
    if (next == request.account)
        teamRefuse(400, QStringLiteral("你已经是群主"));
    teamsAdminMember(desk, teamId, next);
    TeamWrite write(desk);
    const NimStatus status =
        desk.im().teams().transferOwner(request.account, teamId, desk.liveTeam(teamId).teamType, next, leave == 1);
    // A failed transfer is refused here, before the new owner's mute is touched and before the
    // commit.
    if (!status.ok())
        teamRefuse(400, QStringLiteral("转让群主失败"));
    // An owner is never muted.
    desk.context.db.run(QStringLiteral("UPDATE teams_member_flags SET chat_banned = 0 WHERE team_id = ? AND accid = ?"),
                        {teamId, next});
    write.commit();
    return DevReply::ok();
}

DevReply teamsLeave(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    const NimTeamMember me = desk.memberOf(teamId, request.account);
    // The owner is refused before anything is written, so leaving never takes the owner out of the
    // team. No requireChange follows, because leaving is open to every other member.
    if (me.memberRole == NimTeamMemberRole::Owner)
        teamRefuse(403, QStringLiteral("群主不能直接退出群聊，请先转让群主或解散群聊"));
    TeamWrite write(desk);
    desk.im().teams().leave(teamId, request.account);
    // Removed together with the membership, so an account that joins again does not come back
    // muted.
    desk.context.db.run(QStringLiteral("DELETE FROM teams_member_flags WHERE team_id = ? AND accid = ?"),
                        {teamId, request.account});
    write.commit();
    return DevReply::ok();
}

// Dissolves the team in the IM service and deletes no local row itself. teamsNewId counts up from
// the highest id in teams_side, so a row that stays there keeps its id from being given out again.
DevReply teamsDismiss(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Dismiss);
    TeamWrite write(desk);
    desk.im().teams().dismiss(teamId, request.account);
    write.commit();
    return DevReply::ok();
}

Json teamsCheckedWindows(const DevRequest &request)
{
    // find is called only on an object; any other body falls back to end(), and the test below
    // repeats is_object first so that a missing value is never dereferenced.
    const auto windows = request.body.is_object() ? request.body.find("windows") : request.body.end();
    if (!request.body.is_object() || windows == request.body.end() || !windows->is_array())
        teamRefuse(400, kDevBadParameterText);
    if (windows->size() > kTeamsAdminWindowLimit)
        teamRefuse(400, QStringLiteral("发言时段最多设置10个"));
    // An empty array is valid and yields an empty list, which clears the windows when
    // teamsSpeakWindow saves it.
    Json out = Json::array();
    for (const Json &window : *windows) {
        const auto start = window.is_object() ? window.find("start") : window.end();
        const auto end = window.is_object() ? window.find("end") : window.end();
        if (!window.is_object() || start == window.end() || end == window.end() || !start->is_number_integer()
            || !end->is_number_integer())
            teamRefuse(400, kDevBadParameterText);
        const qint64 from = start->get<qint64>();
        const qint64 to = end->get<qint64>();
        // Only equal ends are refused, not a start later than the end: 1320 to 360 passes, 600 to
        // 600 does not. Windows are not compared with each other, so they may overlap.
        if (from < 0 || to < 0 || from > kTeamsAdminLastMinute || to > kTeamsAdminLastMinute || from == to)
            teamRefuse(400, QStringLiteral("发言时段无效"));
        // Each window is rebuilt from the two checked numbers, so any other key the client sent is
        // not stored.
        out.push_back(Json{{"start", from}, {"end", to}});
    }
    return out;
}

DevReply teamsSpeakWindow(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::SpeakWindows);
    TeamDesk::Side side = desk.side(teamId);
    // The new list replaces the old one as a whole. It is checked before the write opens, so one
    // bad window leaves the stored list unchanged.
    side.speakWindows = teamsCheckedWindows(request);
    TeamWrite write(desk);
    desk.saveSide(teamId, side);
    const Json profile = desk.profileJson(teamId, request.account);
    write.commit();
    return DevReply::ok(profile);
}

DevReply teamsChatBanMode(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    // Mode 3 silences the owner as well: only the owner switches the team-wide mute.
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::MuteMode);
    const std::optional<qint64> mode = teamBodyInt(request, "mode");
    // A missing mode is refused rather than taken as 0, and 2 is not accepted.
    if (!mode || (*mode != 0 && *mode != 1 && *mode != 3))
        teamRefuse(400, kDevBadParameterText);
    // The settings are loaded whole, changed in one field and saved back, so the others keep their
    // values. Mutes of single members are stored elsewhere and stay as they are.
    TeamDesk::Side side = desk.side(teamId);
    side.chatBannedMode = static_cast<int>(*mode);
    TeamWrite write(desk);
    desk.saveSide(teamId, side);
    write.commit();
    return DevReply::ok();
}
} // namespace

void addTeamAdminRoutes(DevRouter &router, const TeamDeskPtr &desk)
{
    const auto route = [&router, desk](const char *method, const char *pattern,
                                        DevReply (*handler)(TeamDesk &, DevRequest &)) {
        addDeskRoute(router, desk, method, pattern, handler);
    };
    // The placeholders fill request.args from left to right: value(0) is the team, and value(1),
    // where the pattern has a second one, is the account.
    route("POST", "/api/v1/teams/{}/managers", teamsAddManager);
    route("DELETE", "/api/v1/teams/{}/managers/{}", teamsRemoveManager);
    route("POST", "/api/v1/teams/{}/transfer", teamsTransfer);
    route("POST", "/api/v1/teams/{}/leave", teamsLeave);
    route("POST", "/api/v1/teams/{}/actions/cloud-release", teamsDismiss);
    route("PATCH", "/api/v1/teams/{}/speak-window", teamsSpeakWindow);
    route("PATCH", "/api/v1/teams/{}/chat-banned", teamsChatBanMode);
}

} // namespace orvane
