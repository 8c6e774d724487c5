/*
 * Answers the HTTP requests for join applications, team levels, upgrade requests, memory wipes and
 * the joined-team list, and carries out the administrator's decision on an upgrade. A handler that
 * changes a team first settles whether the caller may do so, then makes its changes under a
 * TeamWrite and commits just before replying. An upgrade request starts as a pending row in
 * teamsUpgrade and leaves that state in devDecideTeamUpgrade, which is called directly and not
 * through a route. The row-to-JSON helpers read columns by position, so each depends on the select
 * list kept beside it. addTeamRequestRoutes creates the tables for applications, upgrade requests
 * and wipes, so it has to run before anything here uses them.
 */
#include "devserver/server/auth_holds.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/routes_operator.h"
#include "devserver/server/routes_teams_common.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_teams.h"

#include <algorithm>

namespace orvane {

namespace {
// Upper bound of one joined-teams page. A larger limit is lowered to it, not refused: limit=500
// gives 100.
constexpr qint64 kTeamsRequestsPageLimit = 100;

// Reads by position in the order of teamsApplicationColumns, and the query must already stand on a
// row.
Json teamsApplicationJson(const QSqlQuery &row)
{
    Json out = Json::object();
    out["id"] = row.value(0).toLongLong();
    out["team_id"] = utf8(row.value(1).toString());
    out["applicant_accid"] = utf8(row.value(2).toString());
    out["status"] = utf8(row.value(3).toString());
    out["message"] = utf8(row.value(4).toString());
    // decided_by stays NULL until teamsDecide writes it, also for someone who joined a Free team
    // directly; the key is then left out instead of sent empty.
    if (!row.value(5).isNull())
        out["decided_by"] = utf8(row.value(5).toString());
    return out;
}

// The column order is a contract: teamsApplicationJson reads all six by index, and teamsDecide
// reads 2 (applicant) and 3 (status) itself. The text ends in a space so that callers can append
// their WHERE clause.
const QString &teamsApplicationColumns()
{
    static const QString columns =
        QStringLiteral("SELECT id, team_id, applicant_accid, status, message, decided_by FROM teams_applications ");
    return columns;
}

// Staff of the team get its applications in every status, newest first. The membership lookup
// feeds the staff check, so both must pass before any row is read.
DevReply teamsApplications(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    TeamDesk::requireStaff(desk.memberOf(teamId, request.account));
    Json items = Json::array();
    QSqlQuery rows = desk.context.db.run(teamsApplicationColumns() + QStringLiteral("WHERE team_id = ? ORDER BY id DESC"),
                                         {teamId});
    while (rows.next())
        items.push_back(teamsApplicationJson(rows));
    return DevReply::ok(Json{{"items", std::move(items)}});
}

// The team's join mode decides the outcome: Invite refuses, Free adds the caller at once and
// records an accepted row, and any other mode leaves a pending row for teamsDecide.
DevReply teamsApply(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    const NimTeam team = desk.liveTeam(teamId);
    // Trimmed before the text check, so that the value checked is the value stored.
    const QString note = teamBodyText(request, "message").value_or(QString()).trimmed();
    desk.requireText(ServiceTextField::ApplicationNote, note);
    if (desk.im().teams().member(teamId, request.account))
        teamRefuse(409, QStringLiteral("你已经是该群成员"));
    desk.requireChange(request.account, teamId, ServiceTeamChange::Apply);
    if (team.joinMode == NimTeamJoinMode::Invite)
        teamRefuse(403, QStringLiteral("该群不接受入群申请"));
    TeamWrite write(desk);
    QString status = QStringLiteral("pending");
    if (team.joinMode == NimTeamJoinMode::Free) {
        // The applicant is both the acting account and the one added. This comes before the row is
        // written, so a join that fails, for instance, leaves no accepted application behind.
        TeamDesk::requireOk(desk.im().teams().addMembers(teamId, request.account, {request.account}));
        status = QStringLiteral("accepted");
    }
    // A newer application replaces the applicant's waiting one.
    desk.context.db.run(QStringLiteral("DELETE FROM teams_applications WHERE team_id = ? AND applicant_accid = ? "
                                       "AND status = 'pending'"),
                        {teamId, request.account});
    const QSqlQuery inserted = desk.context.db.run(
        QStringLiteral("INSERT INTO teams_applications (team_id, applicant_accid, status, message, created_at) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {teamId, request.account, status, note, desk.nowMs()});
    const qint64 id = inserted.lastInsertId().toLongLong();
    // Read back inside the same write, so the reply has exactly the shape and values that the list
    // gives for this row.
    QSqlQuery row = desk.context.db.run(teamsApplicationColumns() + QStringLiteral("WHERE id = ?"), {id});
    row.next();
    const Json out = teamsApplicationJson(row);
    write.commit();
    return DevReply::ok(out);
}

// Accepts or rejects one pending application. The caller's membership and right to decide are
// settled before the application is looked up, so someone without that right does not learn
// whether an id exists.
DevReply teamsDecide(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Decide);
    const qint64 id = teamPathNumber(request.args.value(1));
    const QString action = teamRequiredText(request, "action");
    if (action != QStringLiteral("accept") && action != QStringLiteral("reject"))
        teamRefuse(400, kDevBadParameterText);
    // The team id is part of the match because the caller's right was checked for that team alone.
    // An application of team A asked for under team B's path answers 404.
    QSqlQuery row = desk.context.db.run(teamsApplicationColumns() + QStringLiteral("WHERE id = ? AND team_id = ?"),
                                        {id, teamId});
    if (!row.next())
        teamRefuse(404, QStringLiteral("申请不存在"));
    const QString applicant = row.value(2).toString();
    // A decision is final here: an accepted or rejected row is not decided again, so two staff
    // members answering in turn get one success and one 409.
    if (row.value(3).toString() != QStringLiteral("pending"))
        teamRefuse(409, QStringLiteral("该申请已处理"));
    const bool accept = action == QStringLiteral("accept");
    TeamWrite write(desk);
    // One who got in another way since (an invitation, a decision over IM) settled this
    // application then; a row from before that rule is settled now, the same way.
    if (desk.im().teams().member(teamId, applicant)) {
        desk.rules().joined(teamId, {applicant});
        // The commit has to come before the refusal, because teamRefuse leaves the handler and the
        // settlement made by joined() must be kept although the caller gets a 409.
        write.commit();
        teamRefuse(409, QStringLiteral("该申请已处理"));
    }
    // The join holds the member limit; a full team leaves the application waiting.
    if (accept)
        TeamDesk::requireOk(desk.im().teams().addMembers(teamId, request.account, {applicant}));
    // Runs after the join has succeeded, so a row says accepted only once the applicant is in.
    // Matching by id is enough, as the team was checked when the row was read.
    desk.context.db.run(QStringLiteral("UPDATE teams_applications SET status = ?, decided_by = ? WHERE id = ?"),
                        {accept ? QStringLiteral("accepted") : QStringLiteral("rejected"), request.account, id});
    QSqlQuery updated = desk.context.db.run(teamsApplicationColumns() + QStringLiteral("WHERE id = ?"), {id});
    updated.next();
    const Json out = teamsApplicationJson(updated);
    write.commit();
    return DevReply::ok(out);
}

// The list of levels is the same for every caller, so there is no team or membership to check. It
// is ordered by rank, the value that upgrades compare, and not by id.
DevReply teamsLevels(TeamDesk &desk, DevRequest &)
{
    Json items = Json::array();
    QSqlQuery rows = desk.context.db.run(
        QStringLiteral("SELECT id, name, rank, member_limit, badge_url FROM teams_levels ORDER BY rank"));
    while (rows.next()) {
        Json level = Json::object();
        level["id"] = rows.value(0).toLongLong();
        level["name"] = utf8(rows.value(1).toString());
        level["rank"] = rows.value(2).toLongLong();
        level["member_limit"] = rows.value(3).toLongLong();
        // A level without a badge has no badge_url key at all.
        if (!rows.value(4).isNull())
            level["badge_url"] = utf8(rows.value(4).toString());
        items.push_back(std::move(level));
    }
    return DevReply::ok(Json{{"items", std::move(items)}});
}

// Reads by position in the order of teamsQuotaColumns. current_limit and requested_limit are the
// numbers noted when the request was made, and may differ from the team's or the level's limit
// today.
Json teamsQuotaJson(const QSqlQuery &row)
{
    Json out = Json::object();
    out["id"] = row.value(0).toLongLong();
    out["team_id"] = utf8(row.value(1).toString());
    out["applicant_accid"] = utf8(row.value(2).toString());
    out["target_level_id"] = row.value(3).toLongLong();
    out["current_limit"] = row.value(4).toLongLong();
    out["requested_limit"] = row.value(5).toLongLong();
    out["reason"] = utf8(row.value(6).toString());
    out["status"] = utf8(row.value(7).toString());
    out["decision_note"] = utf8(row.value(8).toString());
    return out;
}

// Besides teamsQuotaJson, devDecideTeamUpgrade reads columns 1 (team), 3 (target level) and 7
// (status) by index, so a column added in the middle shifts both readers.
const QString &teamsQuotaColumns()
{
    static const QString columns =
        QStringLiteral("SELECT id, team_id, applicant_accid, target_level_id, current_limit, requested_limit, "
                       "reason, status, decision_note FROM teams_quota_requests ");
    return columns;
}

// Files a request and changes nothing on the team itself: level and member limit move when
// devDecideTeamUpgrade approves.
DevReply teamsUpgrade(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Upgrade);
    const std::optional<qint64> levelId = teamBodyInt(request, "target_level_id");
    const QString reason = teamBodyText(request, "reason").value_or(QString()).trimmed();
    if (!levelId)
        teamRefuse(400, QStringLiteral("缺少必要参数"));
    desk.requireText(ServiceTextField::ApplicationNote, reason);
    QSqlQuery level = desk.context.db.run(QStringLiteral("SELECT rank, member_limit FROM teams_levels WHERE id = ?"),
                                          {*levelId});
    if (!level.next())
        teamRefuse(404, QStringLiteral("群等级不存在"));
    const qint64 targetRank = level.value(0).toLongLong();
    const qint64 requestedLimit = level.value(1).toLongLong();
    // Empty when the team's level id matches no row in teams_levels; any existing level may then
    // be asked for. Otherwise the rank must be strictly higher: from rank 2, a level of rank 3
    // passes and another of rank 2 is refused.
    const std::optional<QVariant> currentRank = desk.context.db.scalar(
        QStringLiteral("SELECT rank FROM teams_levels WHERE id = ?"), {desk.side(teamId).levelId});
    if (currentRank && targetRank <= currentRank->toLongLong())
        teamRefuse(400, QStringLiteral("只能申请升级到更高的等级"));
    // One request may wait per team, whoever made it. Approved and rejected ones do not count, so
    // a team can ask again after a decision.
    if (desk.context.db.scalar(QStringLiteral("SELECT 1 FROM teams_quota_requests WHERE team_id = ? AND status = "
                                              "'pending'"),
                               {teamId}))
        teamRefuse(409, QStringLiteral("已有待审核的升级申请"));
    TeamWrite write(desk);
    // Both limits are copied into the row, so the record keeps what was asked even if teams_levels
    // changes later. The decision note starts empty.
    const QSqlQuery inserted = desk.context.db.run(
        QStringLiteral("INSERT INTO teams_quota_requests (team_id, applicant_accid, target_level_id, current_limit, "
                       "requested_limit, reason, status, decision_note, created_at) VALUES (?, ?, ?, ?, ?, ?, "
                       "'pending', '', ?)"),
        {teamId, request.account, *levelId, desk.liveTeam(teamId).memberLimit, requestedLimit, reason, desk.nowMs()});
    QSqlQuery row = desk.context.db.run(teamsQuotaColumns() + QStringLiteral("WHERE id = ?"),
                                        {inserted.lastInsertId()});
    row.next();
    const Json out = teamsQuotaJson(row);
    // Committed before the log line below, so that the number given to the administrator names a
    // stored request.
    write.commit();
    // The administrator decides it by this number ("upgrade <number> approve|reject [note]").
    desk.context.log(QStringLiteral("upgrade request %1: team %2 asks level %3 (from %4)")
                         .arg(out["id"].get<qint64>())
                         .arg(teamId)
                         .arg(*levelId)
                         .arg(request.account));
    return DevReply::ok(out);
}

// Selected by applicant and not by team, so no membership is needed: requests stay listed for
// someone who has since left the team. Every status is included, newest first.
DevReply teamsMyQuotaRequests(TeamDesk &desk, DevRequest &request)
{
    Json items = Json::array();
    QSqlQuery rows = desk.context.db.run(
        teamsQuotaColumns() + QStringLiteral("WHERE applicant_accid = ? ORDER BY id DESC"), {request.account});
    while (rows.next())
        items.push_back(teamsQuotaJson(rows));
    return DevReply::ok(Json{{"items", std::move(items)}});
}

// Clears a team's message history. The order matters: the caller's right, then the password, then
// the wipe in the IM service, and only after its success the local traces and the wipe record.
DevReply teamsMemoryWipe(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Wipe);
    // Never logged, never stored: only compared.
    const QString password = teamRequiredText(request, "password");
    {
        // A password re-check is a guess like a sign-in: it counts toward the same lock.
        DevDatabase::Transaction check(desk.context.db);
        // Looked at before the password is compared, so a locked account is refused even when the
        // password is right.
        if (auto locked = authFailureLock(desk.context, request.account))
            throw DevRefusal(*locked);
        if (!desk.context.accounts.checkPassword(request.account, password)) {
            authNoteFailure(desk.context, request.account);
            // Committed before the refusal leaves the block, so that the failed attempt stays
            // counted toward the lock.
            check.commit();
            teamRefuse(403, QStringLiteral("密码错误"));
        }
    }
    // Opened only now: the transaction of the password check has ended with its block, so the two
    // do not nest.
    TeamWrite write(desk);
    // The IM service deletes the team's messages and tells every member's device, now or at
    // its next sign-in.
    const NimResult<int> sent = desk.im().notices().wipeTeamMemory(request.account, teamId);
    // An unavailable service is told apart from a refusal, so the client can see that trying again
    // later makes sense. Either way the handler stops before the deletions below, and pins and
    // audit texts stay.
    if (sent.code == nimcode::kUnavailable)
        teamRefuse(503, QStringLiteral("服务暂不可用，请稍后再试"));
    if (!sent.ok())
        teamRefuse(403, QStringLiteral("只有群主或管理员可以执行此操作"));
    // Pins point at messages that are gone now, and the owner's sends and edits keep who,
    // whom, which message and when, but not what was said.
    desk.context.db.run(QStringLiteral("DELETE FROM teams_pins WHERE team_id = ?"), {teamId});
    devForgetTeamAuditTexts(desk, teamId);
    const QSqlQuery inserted = desk.context.db.run(
        QStringLiteral("INSERT INTO teams_wipes (team_id, actor_accid, created_at) VALUES (?, ?, ?)"),
        {teamId, request.account, desk.nowMs()});
    write.commit();
    Json out = Json::object();
    // The task id is the row id of the wipe record just written. The status is fixed, since the
    // handler does not wait for the members' devices.
    out["task_id"] = inserted.lastInsertId().toLongLong();
    out["status"] = "sent";
    return DevReply::ok(out);
}

// Lists the caller's own teams in pages. The page token is a plain offset into the list sorted by
// team id.
DevReply teamsJoined(TeamDesk &desk, DevRequest &request)
{
    // Another account's teams are its own business.
    if (request.args.value(0) != request.account)
        teamRefuse(403, QStringLiteral("无权查看其他用户的群列表"));
    qint64 offset = 0;
    if (const QString token = request.queryText(QStringLiteral("page_token")); !token.isEmpty()) {
        bool ok = false;
        // The conversion reports failure for text that is not a number and for numbers beyond 64
        // bits, so both end in a 400, as a negative offset does.
        offset = token.toLongLong(&ok);
        if (!ok || offset < 0)
            teamRefuse(400, kDevBadParameterText);
    }
    qint64 limit = 50;
    if (const QString text = request.queryText(QStringLiteral("limit")); !text.isEmpty()) {
        bool ok = false;
        limit = text.toLongLong(&ok);
        // Zero would give an empty page whose next token equals its own offset, and a client
        // following it would not advance.
        if (!ok || limit <= 0)
            teamRefuse(400, kDevBadParameterText);
        limit = std::min(limit, kTeamsRequestsPageLimit);
    }
    QList<NimTeam> teams = desk.im().teams().joinedTeams(request.account);
    // An offset means the same place in the next request only if the order is fixed, so the list
    // is sorted here and does not rely on the order it arrives in.
    std::sort(teams.begin(), teams.end(), [](const NimTeam &a, const NimTeam &b) { return a.teamId < b.teamId; });
    // Bounded by the list before adding, so no offset overflows.
    const qint64 start = std::min<qint64>(offset, teams.size());
    // With 120 teams, offset 100 and limit 50, start is 100 and 20 teams remain, so end is 120. An
    // offset past the end gives start = end = 120 and an empty page.
    const qint64 end = start + std::min<qint64>(limit, teams.size() - start);
    Json items = Json::array();
    for (qint64 i = start; i < end; ++i) {
        const NimTeam &team = teams.at(i);
        Json item = Json::object();
        item["team_id"] = utf8(team.teamId);
        item["name"] = utf8(team.name);
        item["member_count"] = team.memberCount;
        item["icon"] = utf8(team.avatar.value_or(QString()));
        item["owner_account_id"] = utf8(team.ownerAccountId);
        item["join_mode"] = static_cast<int>(team.joinMode);
        items.push_back(std::move(item));
    }
    // The token is the index of the first team not sent: 120 teams with limit 50 give "50", then
    // "100", and the last page has no token.
    const bool more = end < teams.size();
    Json out = Json::object();
    out["account_id"] = utf8(request.account);
    out["items"] = std::move(items);
    out["has_more"] = more;
    if (more)
        out["next_token"] = std::to_string(end);
    return DevReply::ok(out);
}
} // namespace

// Carries out the administrator's decision and answers with a sentence for either outcome. The
// early returns leave before the commit and before anything has been changed.
QString devDecideTeamUpgrade(DevContext &context, qint64 id, bool approve, const QString &note)
{
    const QString trimmed = note.trimmed();
    if (serviceTextRefusal(ServiceTextField::ApplicationNote, trimmed))
        return QStringLiteral("a note has at most %1 characters").arg(serviceTextLimit(ServiceTextField::ApplicationNote));
    TeamDesk desk(context);
    DevDatabase &db = context.db;
    // Opened before the row is read, so that the check for a pending status and the update that
    // ends it belong to the same write.
    TeamWrite write(desk);
    QSqlQuery row = db.run(teamsQuotaColumns() + QStringLiteral("WHERE id = ?"), {id});
    if (!row.next())
        return QStringLiteral("no upgrade request %1").arg(id);
    const QString teamId = row.value(1).toString();
    const qint64 levelId = row.value(3).toLongLong();
    const QString status = row.value(7).toString();
    if (status != QStringLiteral("pending"))
        return QStringLiteral("upgrade request %1 is already %2").arg(id).arg(status);
    QString answer = QStringLiteral("upgrade request %1 rejected").arg(id);
    // Team and level are checked for an approval only. A request whose team or level no longer
    // exists can therefore still be closed by rejecting it.
    if (approve) {
        const std::optional<NimTeam> team = desk.im().teams().team(teamId);
        if (!team || !team->isValidTeam)
            return QStringLiteral("team %1 is gone; reject upgrade request %2 instead").arg(teamId).arg(id);
        QSqlQuery level = db.run(QStringLiteral("SELECT rank, member_limit FROM teams_levels WHERE id = ?"), {levelId});
        if (!level.next())
            return QStringLiteral("no team level %1; reject upgrade request %2 instead").arg(levelId).arg(id);
        const qint64 rank = level.value(0).toLongLong();
        // Taken from the level as it stands now, not from the requested_limit noted in the row.
        const int limit = static_cast<int>(level.value(1).toLongLong());
        TeamDesk::Side side = desk.side(teamId);
        const std::optional<QVariant> currentRank =
            db.scalar(QStringLiteral("SELECT rank FROM teams_levels WHERE id = ?"), {side.levelId});
        // The team may have moved up since it asked, so its level is replaced only by a higher
        // one, or when its present level is unknown.
        if (!currentRank || rank > currentRank->toLongLong()) {
            side.levelId = levelId;
            desk.saveSide(teamId, side);
        }
        // An approval does not shrink a team: one that already holds 500 keeps 500 when the level
        // grants 200, and one at 200 rises to 500 when the level grants that.
        const int raised = std::max(team->memberLimit, limit);
        desk.im().teams().setMemberLimit(teamId, raised);
        answer = QStringLiteral("upgrade request %1 approved: team %2 takes up to %3 members").arg(id).arg(teamId).arg(raised);
    }
    db.run(QStringLiteral("UPDATE teams_quota_requests SET status = ?, decision_note = ? WHERE id = ?"),
           {approve ? QStringLiteral("approved") : QStringLiteral("rejected"), trimmed, id});
    write.commit();
    return answer;
}

// Creates the tables and registers the routes, which all share the one desk.
void addTeamRequestRoutes(DevRouter &router, const TeamDeskPtr &desk)
{
    DevDatabase &db = desk->context.db;
    // AUTOINCREMENT keeps SQLite from reusing ids. When teamsApply replaces a waiting application,
    // a decision sent for the old id finds no row instead of hitting the new one.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_applications (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "team_id TEXT NOT NULL, applicant_accid TEXT NOT NULL, status TEXT NOT NULL, "
                             "message TEXT NOT NULL, decided_by TEXT, created_at INTEGER NOT NULL)"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_quota_requests (id INTEGER PRIMARY KEY "
                             "AUTOINCREMENT, team_id TEXT NOT NULL, applicant_accid TEXT NOT NULL, target_level_id "
                             "INTEGER NOT NULL, current_limit INTEGER NOT NULL, requested_limit INTEGER NOT NULL, "
                             "reason TEXT NOT NULL, status TEXT NOT NULL, decision_note TEXT NOT NULL, created_at "
                             "INTEGER NOT NULL)"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_wipes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "team_id TEXT NOT NULL, actor_accid TEXT NOT NULL, created_at INTEGER NOT NULL)"));
    // The router is captured by reference because this helper is used during this call only; the
    // desk pointer is copied, so it can be handed on to each route.
    const auto route = [&router, desk](const char *method, const char *pattern,
                                        DevReply (*handler)(TeamDesk &, DevRequest &)) {
        addDeskRoute(router, desk, method, pattern, handler);
    };
    // Each {} in a pattern becomes an entry of request.args in order: for a decision, 0 is the
    // team id and 1 the application id.
    route("GET", "/api/v1/teams/{}/join-applications", teamsApplications);
    route("POST", "/api/v1/teams/{}/join-applications", teamsApply);
    route("POST", "/api/v1/teams/{}/join-applications/{}/decision", teamsDecide);
    route("GET", "/api/v1/team-levels", teamsLevels);
    route("POST", "/api/v1/teams/{}/upgrade-requests", teamsUpgrade);
    route("GET", "/api/v1/quota-requests", teamsMyQuotaRequests);
    route("POST", "/api/v1/teams/{}/memory-wipe", teamsMemoryWipe);
    route("GET", "/api/v1/accounts/{}/joined-teams", teamsJoined);
}

} // namespace orvane
