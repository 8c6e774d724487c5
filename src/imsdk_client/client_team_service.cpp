/*
 * Answers team lookups from the local database and carries the other team operations to the
 * service. Each coroutine first enters through the client with its own NimOp: the two local
 * lookups need only a signed-in client, while those that send a request need a connected one. A
 * call that may not proceed returns its refusal before any database access or request. The rest
 * build a JSON request, wait for the answer and turn it into a typed result. Only getCloudTeamInfo
 * writes what it learns to the local database.
 */
#include "imsdk_client/client_team_service.h"

#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/client_local_db.h"

namespace orvane {

ClientTeamService::ClientTeamService(ClientCore &client) : client_(client) {}

// Reads only the local database, so before the data sync has finished it returns what was held
// from earlier.
QCoro::Task<NimResult<QList<NimTeam>>> ClientTeamService::getJoinedTeamList(QList<NimTeamType> teamTypes)
{
    const ClientCall call = co_await client_.enter(NimOp::GetJoinedTeamList, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<QList<NimTeam>>();
    co_return call.finish(NimResult<QList<NimTeam>>::success(client_.db().joinedTeams(teamTypes)));
}

QCoro::Task<NimResult<NimTeam>> ClientTeamService::getTeamInfo(QString teamId, NimTeamType teamType)
{
    const ClientCall call = co_await client_.enter(NimOp::GetTeamInfo, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<NimTeam>();
    const auto team = client_.db().team(teamId);
    // A team stored under the same id but with another type counts as not found. This failure is
    // returned directly, without passing through call.finish.
    if (!team || team->teamType != teamType)
        co_return NimResult<NimTeam>::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    co_return call.finish(NimResult<NimTeam>::success(*team));
}

// Asks the service even when the team is held locally, and stores the answer, so a later
// getTeamInfo with the same id and the team's type can find it.
QCoro::Task<NimResult<NimTeam>> ClientTeamService::getCloudTeamInfo(QString teamId, NimTeamType teamType)
{
    const ClientCall call = co_await client_.enter(NimOp::GetCloudTeamInfo, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimTeam>();
    // The team type travels as its integer value, here and in the other requests that name a team.
    Json req{{"teamId", teamId.toStdString()}, {"teamType", int(teamType)}};
    const WireAnswer answer = co_await client_.request(
        QStringLiteral("teams.cloudInfo"), std::move(req));
    if (!answer.ok())
        co_return NimResult<NimTeam>::failure(answer.code, answer.desc);
    NimTeam team;
    bool member = false;
    // The explicit check for "team" rejects an answer that lacks it, rather than storing an empty
    // team over the local copy. Nothing is stored unless both the team and the membership flag can
    // be read.
    if (!answer.data.is_object() || !answer.data.contains("team") || !wireMember(answer.data, "team", team) || !wireMember(answer.data, "member", member))
        co_return NimResult<NimTeam>::failure(nimcode::kServerError, malformedAnswerText());
    // What the cloud says replaces the local copy.
    client_.db().putTeam(team, member);
    // By now the local copy is already replaced, whatever result finish hands back.
    co_return call.finish(NimResult<NimTeam>::success(team));
}

// Answers at once from the client's flag, with no gate and no wait; runClientSync has it set after
// the pulled teams are stored.
bool ClientTeamService::teamSyncFinished() const { return client_.teamsSynced(); }

// Members aren't kept locally: each call sends the requested account ids to the service and
// returns what it answers.
QCoro::Task<NimResult<QList<NimTeamMember>>> ClientTeamService::getTeamMemberListByIds(QString teamId,
                                                                                      NimTeamType teamType,
                                                                                      QStringList accountIds)
{
    const ClientCall call = co_await client_.enter(NimOp::GetTeamMemberListByIds, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QList<NimTeamMember>>();
    Json req{{"teamId", teamId.toStdString()}, {"teamType", int(teamType)}, {"accountIds", toWire(accountIds)}};
    co_return call.finish(nimAnswerOf<QList<NimTeamMember>>(
        co_await client_.request(QStringLiteral("teams.members"), std::move(req))));
}

// The team in the answer goes to the caller only. The local database is left alone, so applying
// doesn't by itself make the team a joined one here.
QCoro::Task<NimResult<NimTeam>> ClientTeamService::applyJoinTeam(QString teamId, NimTeamType teamType,
                                                                  std::optional<QString> postscript)
{
    const ClientCall call = co_await client_.enter(NimOp::ApplyJoinTeam, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimTeam>();
    Json params{{"teamId", teamId.toStdString()}, {"teamType", int(teamType)}};
    // The key is sent only when the caller gave a value: nullopt leaves "postscript" out, while an
    // empty string is sent as an empty one.
    if (postscript)
        params["postscript"] = postscript->toStdString();
    co_return call.finish(nimAnswerOf<NimTeam>(co_await client_.request(QStringLiteral("teams.apply"), params)));
}

// The whole join action is sent back, so the service can tell which application is meant. The
// status says only whether the service took the request; no local team or member changes here.
QCoro::Task<NimStatus> ClientTeamService::acceptJoinApplication(NimTeamJoinAction action)
{
    const ClientCall call = co_await client_.enter(NimOp::AcceptJoinApplication, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    Json req{{"action", toWire(action)}};
    co_return call.finish(
        nimStatusOf(co_await client_.request(QStringLiteral("teams.accept"), std::move(req))));
}

QCoro::Task<NimStatus> ClientTeamService::rejectJoinApplication(NimTeamJoinAction action,
                                                                 std::optional<QString> postscript)
{
    const ClientCall call = co_await client_.enter(NimOp::RejectJoinApplication, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    Json params{{"action", toWire(action)}};
    // As in applyJoinTeam, a missing postscript leaves the key out rather than sending an empty
    // text.
    if (postscript)
        params["postscript"] = postscript->toStdString();
    co_return call.finish(nimStatusOf(co_await client_.request(QStringLiteral("teams.reject"), params)));
}

QCoro::Task<NimStatus> ClientTeamService::updateSelfTeamMemberInfo(QString teamId, NimTeamType teamType,
                                                                    NimUpdateSelfMemberInfoParams params)
{
    const ClientCall call = co_await client_.enter(NimOp::UpdateSelfTeamMemberInfo, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // The changes travel as one nested "params" object beside the team's id and type, which keeps
    // their keys apart from those that name the team.
    Json req{{"teamId", teamId.toStdString()}, {"teamType", int(teamType)}, {"params", toWire(params)}};
    co_return call.finish(nimStatusOf(co_await client_.request(
        QStringLiteral("teams.updateSelf"),
        std::move(req))));
}

// The new owner and the choice to leave go in one request, so there is no second call that could
// fail after the transfer. The local joined mark stays as it was, even when leave is true.
QCoro::Task<NimStatus> ClientTeamService::transferTeamOwner(QString teamId, NimTeamType teamType, QString accountId,
                                                             bool leave)
{
    const ClientCall call = co_await client_.enter(NimOp::TransferTeamOwner, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    Json req{{"teamId", teamId.toStdString()}, {"teamType", int(teamType)}, {"accountId", accountId.toStdString()}, {"leave", leave}};
    co_return call.finish(nimStatusOf(co_await client_.request(QStringLiteral("teams.transferOwner"),
                                                               std::move(req))));
}

} // namespace orvane

#include "moc_client_team_service.cpp"
