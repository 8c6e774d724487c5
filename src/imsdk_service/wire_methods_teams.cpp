/*
 * Serves the team requests of a signed-in session and the account's mute and push settings. The
 * handlers read their params, refuse a malformed request before touching the service, and pass
 * call.account as the one who acts, so a client cannot act in another account's name. The two
 * lookups decide here how much the caller may see, by membership and by the service's rules. The
 * changing requests leave such decisions to teams() and settings() and mostly just translate the
 * result.
 */
#include "imsdk_service/wire_methods.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_service/service_teams.h"

namespace orvane {

namespace {

// Reads the two members that together name a team. The id is tested for emptiness last, once it
// has been read. On false the outputs may be half filled, so a caller must answer with bad params
// and not use them.
bool wireTeamOf(const Json &params, QString &teamId, NimTeamType &teamType)
{
    return wireNeed(params, "teamId", teamId) && wireNeed(params, "teamType", teamType) && !teamId.isEmpty();
}

WireAnswer wireTeamsCloudInfo(const WireCall &call)
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    if (!wireTeamOf(call.params, teamId, teamType))
        return wireBadParams();
    const auto found = call.service.teams().cloudInfo(teamId, teamType);
    // A failed lookup carries no team, so it must leave here: the lines below read found.data
    // without another check.
    if (!found.ok())
        return wireAnswerOf(found);
    // Used twice: it feeds the rule on what the caller may see, and it is told to the client
    // beside the team.
    const bool member = call.service.teams().member(teamId, call.account).has_value();
    // Anyone may look a team up; its announcement, introduction and extension are its members'.
    const bool whole = call.service.accounts().isSystem(call.account)
                       || call.service.rules().seesWholeTeam(call.account, teamId, member);
    // Cutting the team down here, before it becomes JSON, keeps the members' fields out of the
    // answer altogether.
    const NimTeam team = whole ? *found.data : outsiderTeamView(*found.data);
    return WireAnswer::success(Json{{"team", toWire(team)}, {"member", member}});
}

WireAnswer wireTeamsMembers(const WireCall &call)
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    QStringList accountIds;
    if (!wireTeamOf(call.params, teamId, teamType) || !wireNeed(call.params, "accountIds", accountIds))
        return wireBadParams();
    const auto team = call.service.teams().team(teamId);
    // A right id with the wrong type counts as not found, the same as an unknown id.
    if (!team || team->teamType != teamType)
        return WireAnswer::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    // Who holds which role is the members' business only.
    if (!call.service.teams().member(teamId, call.account))
        return WireAnswer::failure(nimcode::kForbidden, QStringLiteral("not a team member"));
    // Each account is answered once, in the order it was first asked for: a request for a, b, a
    // looks up a and b.
    accountIds.removeDuplicates();
    QList<NimTeamMember> members;
    for (const QString &accountId : std::as_const(accountIds)) {
        // An account that is not in the team is left out without an error, so the answer can be
        // shorter than the request, or empty. The client must match entries by account and not by
        // position.
        if (const auto member = call.service.teams().member(teamId, accountId))
            members.append(*member);
    }
    return WireAnswer::success(toWire(members));
}

WireAnswer wireTeamsApply(const WireCall &call)
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    // Stays empty when the applicant wrote nothing, so the service can tell no text from an empty
    // text.
    std::optional<QString> postscript;
    if (!wireTeamOf(call.params, teamId, teamType) || !wireMay(call.params, "postscript", postscript))
        return wireBadParams();
    return wireAnswerOf(call.service.teams().apply(call.account, teamId, teamType, postscript));
}

WireAnswer wireTeamsAccept(const WireCall &call)
{
    NimTeamJoinAction action;
    if (!wireNeed(call.params, "action", action))
        return wireBadParams();
    // Accepting and rejecting are the same call with a different flag; only a rejection can carry
    // a postscript.
    return wireAnswerOf(call.service.teams().decide(call.account, action, true));
}

WireAnswer wireTeamsReject(const WireCall &call)
{
    NimTeamJoinAction action;
    std::optional<QString> postscript;
    if (!wireNeed(call.params, "action", action) || !wireMay(call.params, "postscript", postscript))
        return wireBadParams();
    return wireAnswerOf(call.service.teams().decide(call.account, action, false, postscript));
}

WireAnswer wireTeamsUpdateSelf(const WireCall &call)
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    NimUpdateSelfMemberInfoParams params;
    if (!wireTeamOf(call.params, teamId, teamType) || !wireNeed(call.params, "params", params))
        return wireBadParams();
    return wireAnswerOf(call.service.teams().updateSelf(call.account, teamId, teamType, params));
}

WireAnswer wireTeamsTransferOwner(const WireCall &call)
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    QString accountId;
    // False unless the client sends it, so by default the request asks for the transfer alone.
    bool leave = false;
    if (!wireTeamOf(call.params, teamId, teamType) || !wireNeed(call.params, "accountId", accountId)
        || !wireMay(call.params, "leave", leave))
        return wireBadParams();
    return wireAnswerOf(call.service.teams().transferOwner(call.account, teamId, teamType, accountId, leave));
}

// The mute belongs to the signed-in account; "accountId" names the other side of the chat and must
// not be empty.
WireAnswer wireSettingsP2pMute(const WireCall &call)
{
    QString accountId;
    bool muted = false;
    if (!wireNeed(call.params, "accountId", accountId) || !wireNeed(call.params, "muted", muted)
        || accountId.isEmpty())
        return wireBadParams();
    return wireAnswerOf(call.service.settings().setP2pMuted(call.account, accountId, muted));
}

WireAnswer wireSettingsTeamMute(const WireCall &call)
{
    QString teamId;
    NimTeamType teamType = NimTeamType::Normal;
    bool muted = false;
    if (!wireTeamOf(call.params, teamId, teamType) || !wireNeed(call.params, "muted", muted))
        return wireBadParams();
    return wireAnswerOf(call.service.settings().setTeamMuted(call.account, teamId, teamType, muted));
}

WireAnswer wireSettingsPushMobile(const WireCall &call)
{
    // The answer's data is the bare value, not an object with a named member.
    return WireAnswer::success(Json(call.service.settings().pushMobileOnDesktopOnline(call.account)));
}

WireAnswer wireSettingsSetPushMobile(const WireCall &call)
{
    bool need = false;
    if (!wireNeed(call.params, "need", need))
        return wireBadParams();
    // The setter's outcome is not looked at, so a well-formed request is answered with success
    // unless the call throws.
    call.service.settings().setPushMobileOnDesktopOnline(call.account, need);
    return WireAnswer::success();
}

} // namespace

// The settings rows are part of this group, so findWireMethod must be given this list for them to
// be reachable.
WireMethods wireTeamMethods()
{
    return {
        {"teams.cloudInfo", NimOp::GetCloudTeamInfo, wireTeamsCloudInfo},
        {"teams.members", NimOp::GetTeamMemberListByIds, wireTeamsMembers},
        {"teams.apply", NimOp::ApplyJoinTeam, wireTeamsApply},
        {"teams.accept", NimOp::AcceptJoinApplication, wireTeamsAccept},
        {"teams.reject", NimOp::RejectJoinApplication, wireTeamsReject},
        {"teams.updateSelf", NimOp::UpdateSelfTeamMemberInfo, wireTeamsUpdateSelf},
        {"teams.transferOwner", NimOp::TransferTeamOwner, wireTeamsTransferOwner},
        {"settings.p2pMute", NimOp::SetP2pMessageMuteMode, wireSettingsP2pMute},
        {"settings.teamMute", NimOp::SetTeamMessageMuteMode, wireSettingsTeamMute},
        {"settings.pushMobile", NimOp::GetPushMobileOnDesktopOnline, wireSettingsPushMobile},
        {"settings.setPushMobile", NimOp::SetPushMobileOnDesktopOnline, wireSettingsSetPushMobile},
    };
}

} // namespace orvane
