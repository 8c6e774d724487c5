/*
 * Answers team questions from the client's local database and sends team changes to the in-process
 * service. The local reads need only a signed-in account, while everything that reaches the
 * service needs a connection. getCloudTeamInfo() is the one method here that writes to the local
 * database; the others pass the service's answer back and leave the local copy alone. The acting
 * account is taken from the client, and the service judges whether that account may do what it
 * asks.
 */
#include "imsdk_standin/standin_team_service.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/service_teams.h"
#include "imsdk_standin/standin_client.h"
#include "imsdk_standin/standin_local_db.h"

namespace orvane {

StandInTeamService::StandInTeamService(StandInClient &client) : client_(client) {}

QCoro::Task<NimResult<QList<NimTeam>>> StandInTeamService::getJoinedTeamList(QList<NimTeamType> teamTypes)
{
    const StandInCall call = co_await client_.enter(NimOp::GetJoinedTeamList, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<QList<NimTeam>>();
    // The list is as fresh as the last local update, because the service is not asked.
    co_return call.finish(NimResult<QList<NimTeam>>::success(client_.db().joinedTeams(teamTypes)));
}

QCoro::Task<NimResult<NimTeam>> StandInTeamService::getTeamInfo(QString teamId, NimTeamType teamType)
{
    const StandInCall call = co_await client_.enter(NimOp::GetTeamInfo, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimTeam>();
    const auto team = client_.db().team(teamId);
    // A team held under a different type counts as not found, so an id alone is not enough to read
    // it.
    if (!team || team->teamType != teamType)
        co_return NimResult<NimTeam>::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    co_return call.finish(NimResult<NimTeam>::success(*team));
}

QCoro::Task<NimResult<NimTeam>> StandInTeamService::getCloudTeamInfo(QString teamId, NimTeamType teamType)
{
    const StandInCall call = co_await client_.enter(NimOp::GetCloudTeamInfo, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimTeam>();
    auto found = client_.service().teams().cloudInfo(teamId, teamType);
    // On failure the local copy is left as it was, and the caller gets the service's error.
    if (found.ok()) {
        // What the cloud says replaces the local copy.
        const bool member = client_.service().teams().member(teamId, client_.account()).has_value();
        // Membership is asked separately because anyone may look up a team without belonging to
        // it. Storing it with a plain true would make a team merely looked at appear in
        // getJoinedTeamList().
        client_.db().putTeam(*found.data, member);
    }
    co_return call.finish(found);
}

// Reports the state that runStandInSync() sets through markTeamsSynced(), so it can be asked at
// any time without waiting.
bool StandInTeamService::teamSyncFinished() const { return client_.teamsSynced(); }

QCoro::Task<NimResult<NimTeam>> StandInTeamService::applyJoinTeam(QString teamId, NimTeamType teamType,
                                                                  std::optional<QString> postscript)
{
    const StandInCall call = co_await client_.enter(NimOp::ApplyJoinTeam, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimTeam>();
    // The result goes back unchanged, and no team is stored as joined here, whatever the service
    // answers.
    co_return call.finish(client_.service().teams().apply(client_.account(), teamId, teamType, postscript));
}

QCoro::Task<NimStatus> StandInTeamService::acceptJoinApplication(NimTeamJoinAction action)
{
    const StandInCall call = co_await client_.enter(NimOp::AcceptJoinApplication, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Accepting and rejecting share decide(); the boolean tells them apart. The signed-in account
    // is passed as the one deciding, while the action identifies the application.
    co_return call.finish(client_.service().teams().decide(client_.account(), action, true));
}

QCoro::Task<NimStatus> StandInTeamService::rejectJoinApplication(NimTeamJoinAction action,
                                                                 std::optional<QString> postscript)
{
    const StandInCall call = co_await client_.enter(NimOp::RejectJoinApplication, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Only a rejection carries a postscript; accepting has no such argument.
    co_return call.finish(client_.service().teams().decide(client_.account(), action, false, postscript));
}

QCoro::Task<NimStatus> StandInTeamService::updateSelfTeamMemberInfo(QString teamId, NimTeamType teamType,
                                                                    NimUpdateSelfMemberInfoParams params)
{
    const StandInCall call = co_await client_.enter(NimOp::UpdateSelfTeamMemberInfo, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // The member to update is always the signed-in account, so this call cannot edit another
    // member's info.
    co_return call.finish(client_.service().teams().updateSelf(client_.account(), teamId, teamType, params));
}

QCoro::Task<NimStatus> StandInTeamService::transferTeamOwner(QString teamId, NimTeamType teamType, QString accountId,
                                                             bool leave)
{
    const StandInCall call = co_await client_.enter(NimOp::TransferTeamOwner, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // The signed-in account goes first as the one giving up ownership, and accountId names the new
    // owner. Both are ids, so swapping them would compile but reverse the meaning. The leave
    // choice travels in the same call, which spares a second request after the transfer.
    co_return call.finish(
        client_.service().teams().transferOwner(client_.account(), teamId, teamType, accountId, leave));
}

} // namespace orvane
