/*
 * Creates, reads and edits teams and manages their members, managers, owner and speaking rules.
 * Ids that belong in the path are encoded with pathId and joined by teamsPathOf, while account
 * lists and settings go into a JSON body. Methods that return a team or a result parse the reply
 * of json(), and the void ones await jsonAny() and drop what it yields. A void edit therefore
 * leaves the caller's copy of the team as it was, and getTeam reads the current one.
 */
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// "/api/v1/teams/<id>" and the rest of the path; the id arrives already encoded.
QString teamsPathOf(const QString &encodedTeamId, const char *rest = "")
{
    return QStringLiteral("/api/v1/teams/") + encodedTeamId + QString::fromLatin1(rest);
}

// Begins as an array so that an empty list is sent as [] and not as null. Order and duplicates are
// kept as given.
Json teamsAccidArray(const QStringList &accids)
{
    Json list = Json::array();
    for (const QString &accid : accids)
        list.push_back(utf8(accid));
    return list;
}

} // namespace

// Leaves out absent fields so that the server can tell "unchanged" from "set to empty". With only
// name "" and shareMode 0 given, the result is {"name": "", "share_mode": 0}; with nothing given
// it is {}.
Json TeamUpdate::toJson() const
{
    Json body = Json::object();
    // Both helpers capture the body by reference and so must not outlive this function. A new
    // field needs its own line below, or it is silently never sent.
    const auto putText = [&body](const char *key, const std::optional<QString> &value) {
        if (value)
            body[key] = utf8(*value);
    };
    const auto putInt = [&body](const char *key, std::optional<int> value) {
        if (value)
            body[key] = *value;
    };
    putText("name", name);
    putText("announcement", announcement);
    putText("intro", intro);
    putText("icon", icon);
    putInt("invite_mode", inviteMode);
    putInt("share_mode", shareMode);
    putInt("card_disabled", cardDisabled);
    return body;
}

QCoro::Task<TeamProfile> IoCoreClient::createTeam(QString token, QString name, QStringList memberAccids)
{
    // The member list is sent just as passed; the creator's own account is not added to it here.
    const Json body = {{"name", utf8(name)}, {"member_accids", teamsAccidArray(memberAccids)}};
    co_return parseTeamProfile(co_await json(request("POST", QStringLiteral("/api/v1/teams"), token, body)));
}

QCoro::Task<TeamProfile> IoCoreClient::getTeam(QString token, QString teamId)
{
    co_return parseTeamProfile(co_await json(request("GET", teamsPathOf(pathId(teamId)), token)));
}

QCoro::Task<void> IoCoreClient::updateTeam(QString token, QString teamId, TeamUpdate changes)
{
    co_await jsonAny(request("PATCH", teamsPathOf(pathId(teamId)), token, changes.toJson()));
}

QCoro::Task<TeamLookup> IoCoreClient::lookupTeam(QString token, QString teamId)
{
    // Passes the raw id, unlike the neighbouring calls: teamLookupPath builds the whole path, so
    // neither pathId nor teamsPathOf is applied first.
    co_return parseTeamLookup(co_await json(request("GET", teamLookupPath(teamId), token)));
}

QCoro::Task<TeamMembersAddResult> IoCoreClient::inviteTeamMembers(QString token, QString teamId, QStringList accids)
{
    const Json body = {{"accids", teamsAccidArray(accids)}};
    co_return parseTeamMembersAdd(
        co_await json(request("POST", teamsPathOf(pathId(teamId), "/members"), token, body)));
}

QCoro::Task<void> IoCoreClient::removeTeamMember(QString token, QString teamId, QString accid)
{
    // Each id is encoded on its own before joining, so a slash inside one cannot split it into two
    // path segments.
    const QString path = teamsPathOf(pathId(teamId), "/members/") + pathId(accid);
    co_await jsonAny(request("DELETE", path, token));
}

QCoro::Task<void> IoCoreClient::setTeamMemberChatBanned(QString token, QString teamId, QString accid, bool chatBanned)
{
    const QString path = teamsPathOf(pathId(teamId), "/members/") + pathId(accid) + QStringLiteral("/chat-banned");
    const Json body = {{"chat_banned", chatBanned}};
    co_await jsonAny(request("POST", path, token, body));
}

// The batch form names the accounts in the body, so one request covers the whole list and they all
// get the same flag. The single form above puts its one account in the path.
QCoro::Task<void> IoCoreClient::setTeamMembersChatBanned(QString token, QString teamId, QStringList accids,
                                                         bool chatBanned)
{
    const Json body = {{"accids", teamsAccidArray(accids)}, {"chat_banned", chatBanned}};
    co_await jsonAny(request("POST", teamsPathOf(pathId(teamId), "/members/batch-chat-banned"), token, body));
}

QCoro::Task<void> IoCoreClient::updateTeamNick(QString token, QString teamId, QString accid, QString teamNick)
{
    const QString path = teamsPathOf(pathId(teamId), "/members/") + pathId(accid) + QStringLiteral("/nick");
    const Json body = {{"team_nick", utf8(teamNick)}};
    co_await jsonAny(request("PATCH", path, token, body));
}

// The account goes in the body when a manager is added but in the path when one is removed, so the
// two requests are not mirror images.
QCoro::Task<void> IoCoreClient::addTeamManager(QString token, QString teamId, QString accid)
{
    const Json body = {{"accid", utf8(accid)}};
    co_await jsonAny(request("POST", teamsPathOf(pathId(teamId), "/managers"), token, body));
}

QCoro::Task<void> IoCoreClient::removeTeamManager(QString token, QString teamId, QString accid)
{
    const QString path = teamsPathOf(pathId(teamId), "/managers/") + pathId(accid);
    co_await jsonAny(request("DELETE", path, token));
}

QCoro::Task<void> IoCoreClient::transferTeamOwner(QString token, QString teamId, QString newOwnerAccid)
{
    // The server reads "leave" as the number 2, never as a flag; the former owner is not removed here.
    const Json body = {{"new_owner_accid", utf8(newOwnerAccid)}, {"leave", 2}};
    co_await jsonAny(request("POST", teamsPathOf(pathId(teamId), "/transfer"), token, body));
}

// No account is named in the request; only the token tells who is leaving.
QCoro::Task<void> IoCoreClient::leaveTeam(QString token, QString teamId)
{
    co_await jsonAny(request("POST", teamsPathOf(pathId(teamId), "/leave"), token));
}

QCoro::Task<void> IoCoreClient::cloudReleaseTeam(QString token, QString teamId)
{
    co_await jsonAny(request("POST", teamsPathOf(pathId(teamId), "/actions/cloud-release"), token));
}

// The spans are converted by speakWindowBody, and the reply is read as a full team profile, so the
// caller can show the new state without a further getTeam.
QCoro::Task<TeamProfile> IoCoreClient::updateSpeakWindow(QString token, QString teamId, QList<SpeakSpan> windows)
{
    co_return parseTeamProfile(co_await json(
        request("PATCH", teamsPathOf(pathId(teamId), "/speak-window"), token, speakWindowBody(windows))));
}

// Applies to the team as a whole and takes a numeric mode, unlike the per-member calls above,
// which take a bool and use POST.
QCoro::Task<void> IoCoreClient::setTeamChatBanned(QString token, QString teamId, int mode)
{
    const Json body = {{"mode", mode}};
    co_await jsonAny(request("PATCH", teamsPathOf(pathId(teamId), "/chat-banned"), token, body));
}

} // namespace orvane
