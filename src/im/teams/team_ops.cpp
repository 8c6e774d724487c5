/*
 * Carries out team operations through the IM SDK's team service: listing joined teams, applying to
 * join, deciding applications, changing the own nickname and transferring ownership. Each
 * operation awaits one SDK call and turns a failing result code into an exception, so a normal
 * return means the SDK reported success. The listing also asks the product server about the teams
 * and merges both sides; it covers normal and super teams, while the other operations address
 * normal teams only.
 */
#include "im/teams/team_ops.h"

#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/teams/team_nick_failure.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

namespace orvane {

namespace {

// Throws with the operation's text and the code, for example "群列表失败 code=403". The text is decoded
// as UTF-8 because the callers pass Chinese literals.
void teamOpsCheck(int code, const char *what)
{
    if (!nimSucceeded(code))
        throw StateError(QString::fromUtf8(what) + QStringLiteral(" code=") + QString::number(code));
}

// Builds the application to be decided from the two ids alone. The applicant is both operator and
// sender, since the action describes the request as it was made, not the decision on it.
NimTeamJoinAction teamOpsApplication(const QString &teamId, const QString &applicant)
{
    NimTeamJoinAction action;
    action.actionType = NimTeamJoinActionType::Application;
    action.teamId = teamId;
    action.teamType = NimTeamType::Normal;
    action.operatorAccountId = applicant;
    action.fromAccountId = applicant;
    action.actionStatus = NimTeamJoinActionStatus::Initial;
    return action;
}

} // namespace

NimTeamOps::NimTeamOps(NimSdk &sdk) : sdk_(sdk) {}

QCoro::Task<QList<TeamDirectoryEntry>> NimTeamOps::loadJoinedTeamDirectory(QString token,
                                                                          std::shared_ptr<CoreClient> client)
{
    NimTeamService &teams = sdk_.teamService();
    QList<NimTeamType> types;
    types << NimTeamType::Normal << NimTeamType::Super;
    const auto joined = co_await teams.getJoinedTeamList(types);
    teamOpsCheck(joined.code, "群列表失败");

    // The shared pointer is captured by value, so the resolver keeps the client alive by itself.
    const AddressResolver absolute = [client](const QString &path) { return client->absoluteUrl(path); };
    QList<TeamDirectoryEntry> entries;
    // A successful answer without data is treated as an empty list. The profiles are fetched one
    // after another, so the total time grows with the number of teams.
    for (const NimTeam &team : joined.data.value_or(QList<NimTeam>())) {
        std::optional<TeamProfile> profile;
        // The id goes into a product-server path: only a canonical, non-empty one is asked.
        const QString id = canonicalTeamId(team.teamId).value_or(QString());
        if (!id.isEmpty()) {
            // A failed profile request costs only that team's server details; without this catch
            // one failure would end the whole listing.
            try {
                profile = co_await client->getTeam(token, id);
            } catch (...) {
                profile.reset(); // listed from the IM side alone
            }
        }
        entries.append(teamDirectoryEntryOf(team, profile, absolute));
    }
    sortTeamDirectory(entries);
    co_return entries;
}

QCoro::Task<void> NimTeamOps::applyJoinTeamOnCloud(QString teamId, std::optional<QString> postscript)
{
    NimTeamService &teams = sdk_.teamService();
    const auto answer = co_await teams.applyJoinTeam(teamId, NimTeamType::Normal, postscript);
    teamOpsCheck(answer.code, "申请入群失败");
}

QCoro::Task<void> NimTeamOps::decideJoinOnCloud(QString teamId, QString applicantAccid, QString action,
                                                std::optional<QString> postscript)
{
    NimTeamService &teams = sdk_.teamService();
    const NimTeamJoinAction application = teamOpsApplication(teamId, applicantAccid);
    NimStatus answer;
    // The postscript travels only with a rejection; the accept call has no place for it.
    if (action == QLatin1String("reject"))
        answer = co_await teams.rejectJoinApplication(application, postscript);
    else
        answer = co_await teams.acceptJoinApplication(application);
    teamOpsCheck(answer.code, "审批入群失败");
}

QCoro::Task<void> NimTeamOps::updateSelfTeamNickOnCloud(QString teamId, QString teamNick)
{
    NimTeamService &teams = sdk_.teamService();
    NimUpdateSelfMemberInfoParams params;
    params.teamNick = teamNick;
    NimStatus answer;
    std::exception_ptr failure;
    try {
        answer = co_await teams.updateSelfTeamMemberInfo(teamId, NimTeamType::Normal, params);
    } catch (const CoreException &) {
        // A CoreException passes through unchanged, keeping its own text and status; it must be
        // caught before the general handler, which would replace it.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Any other exception reaches the caller as a CoreException with the general nickname text,
    // while its details go only to the debug log.
    if (failure) {
        debugLog(QStringLiteral("self team nick failed: ") + failureText(failure));
        throw CoreException(0, teamNickFailureText(std::nullopt));
    }
    // An answered failure gets the text for its code and carries the code along as JSON, unlike
    // the thrown failures above, which have none.
    if (!nimSucceeded(answer.code))
        throw CoreException(0, teamNickFailureText(answer.code), Json(answer.code));
}

QCoro::Task<void> NimTeamOps::transferTeamOwnerOnCloud(QString newOwnerAccid, QString teamId)
{
    NimTeamService &teams = sdk_.teamService();
    // The order flips here: this method takes the new owner first, the SDK takes the team first.
    // Both are strings, so a mix-up would still compile.
    const auto answer = co_await teams.transferTeamOwner(teamId, NimTeamType::Normal, newOwnerAccid, false);
    teamOpsCheck(answer.code, "转让群主失败");
}

} // namespace orvane
