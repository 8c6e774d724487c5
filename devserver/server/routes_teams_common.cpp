/*
 * Holds the groundwork the team routes share: readers that turn request bodies and path parts into
 * typed values, checks that end a request by throwing DevRefusal, and builders for the JSON that
 * goes back. TeamDesk joins two sources, the IM service for teams and members and the product's
 * SQL tables for switches, flags and levels. Its constructor creates the tables, so later queries
 * can rely on them. Handlers read and check first, then open a TeamWrite, make their changes and
 * call commit(); a refusal thrown in between leaves the product's rows as they were.
 */
#include "devserver/server/routes_teams_common.h"
#include "devserver/server/routes_conversations_rows.h"

#include "core/base/json_in.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_teams.h"

#include <QDateTime>

namespace orvane {

void teamRefuse(int status, const QString &message)
{
    throw DevRefusal(status, message);
}

namespace {
// Treats a body that is no object, an absent key and a JSON null alike, so {"k": null} reads as if
// k had not been sent. The pointer leads into request.body and is valid no longer than the
// request.
const Json *teamsCommonMember(const DevRequest &request, const char *key)
{
    if (!request.body.is_object())
        return nullptr;
    const auto it = request.body.find(key);
    return it == request.body.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void teamsCommonBadType()
{
    teamRefuse(400, kDevBadParameterText);
}
} // namespace

std::optional<QString> teamBodyText(const DevRequest &request, const char *key)
{
    const Json *value = teamsCommonMember(request, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        teamsCommonBadType();
    return qs(value->get<std::string>());
}

// Refuses a missing or null member but lets an empty string through; callers that need content
// trim and test it themselves, as owner-send does with client_msg_id.
QString teamRequiredText(const DevRequest &request, const char *key)
{
    const std::optional<QString> text = teamBodyText(request, key);
    if (!text)
        teamRefuse(400, QStringLiteral("缺少必要参数"));
    return *text;
}

std::optional<qint64> teamBodyInt(const DevRequest &request, const char *key)
{
    const Json *value = teamsCommonMember(request, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    // A whole number may arrive as a float: 12.0 is taken as 12, while 12.5 changes when cut to an
    // integer, fails the comparison and is refused.
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return static_cast<qint64>(number);
    }
    teamsCommonBadType();
}

std::optional<bool> teamBodyBool(const DevRequest &request, const char *key)
{
    const Json *value = teamsCommonMember(request, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        teamsCommonBadType();
    return value->get<bool>();
}

// A missing list reads as an empty one, so callers cannot tell the two apart. One item that is not
// a string refuses the whole request.
QStringList teamBodyAccids(const DevRequest &request, const char *key)
{
    const Json *value = teamsCommonMember(request, key);
    if (!value)
        return {};
    if (!value->is_array())
        teamsCommonBadType();
    QStringList out;
    for (const Json &item : *value) {
        if (!item.is_string())
            teamsCommonBadType();
        // Trimming comes before the duplicate test, so [" a", "a", ""] gives just "a". The order
        // of first appearance is kept.
        const QString accid = qs(item.get<std::string>()).trimmed();
        if (!accid.isEmpty() && !out.contains(accid))
            out.append(accid);
    }
    return out;
}

// "12" gives 12, while "0", "-3" and "12x" are refused.
qint64 teamPathNumber(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number <= 0)
        teamRefuse(400, kDevBadParameterText);
    return number;
}

// Written in UTC with milliseconds, so 0 becomes 1970-01-01T00:00:00.000Z whatever the server's
// time zone.
QString teamIsoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// transaction_ is declared before batch_, so it opens first and is destroyed last.
TeamWrite::TeamWrite(TeamDesk &desk) : transaction_(desk.context.db), batch_(desk.im().transaction()) {}

// The IM batch commits while the product's transaction is still open: should that commit throw,
// the product's rows are not committed either. Swapping the lines could leave product rows
// standing for an IM change that was not stored.
void TeamWrite::commit()
{
    batch_.commit();
    transaction_.commit();
}

// The context is kept by reference, so it must outlive the desk.
TeamDesk::TeamDesk(DevContext &context) : context(context)
{
    ensureTables();
}

ImServiceSide &TeamDesk::im() const
{
    return *context.im;
}

qint64 TeamDesk::nowMs() const
{
    return im().nowMs();
}

void TeamDesk::ensureTables() const
{
    DevDatabase &db = context.db;
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_side (team_id TEXT PRIMARY KEY, "
                             "chat_banned_mode INTEGER NOT NULL, invite_mode INTEGER NOT NULL, "
                             "share_mode INTEGER NOT NULL, card_disabled INTEGER NOT NULL, "
                             "speak_windows TEXT NOT NULL, level_id INTEGER NOT NULL)"));
    // chat_banned has a default and seen_hash may be NULL, so a row can be made for one of them
    // without knowing the other.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_member_flags (team_id TEXT NOT NULL, "
                             "accid TEXT NOT NULL, chat_banned INTEGER NOT NULL DEFAULT 0, "
                             "seen_hash TEXT, PRIMARY KEY (team_id, accid))"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_levels (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                             "rank INTEGER NOT NULL, member_limit INTEGER NOT NULL, badge_url TEXT)"));
    ensureTeamLockTable(db);
    // OR IGNORE keeps level rows already present, edits included, and adds missing ids. Id 1 is
    // the level a default Side points to; without that row profileJson would leave the level
    // fields out.
    db.ensure(QStringLiteral("INSERT OR IGNORE INTO teams_levels (id, name, rank, member_limit) VALUES "
                             "(1, '普通群', 1, 200), (2, '高级群', 2, 500), (3, '超级群', 3, 2000)"));
}

NimTeam TeamDesk::liveTeam(const QString &teamId) const
{
    const std::optional<NimTeam> team = im().teams().team(teamId);
    if (!team)
        teamRefuse(404, QStringLiteral("群不存在"));
    if (!team->isValidTeam)
        teamRefuse(404, QStringLiteral("群已解散"));
    return *team;
}

// liveTeam runs first so that an unknown or dismissed team answers 404 and not the 403 of a
// non-member. Handlers that need just the check call this and drop the result.
NimTeamMember TeamDesk::memberOf(const QString &teamId, const QString &accid) const
{
    liveTeam(teamId);
    const std::optional<NimTeamMember> member = im().teams().member(teamId, accid);
    if (!member)
        teamRefuse(403, QStringLiteral("你不是该群成员"));
    return *member;
}

DevTeamLock TeamDesk::lockOf(const QString &teamId) const
{
    return devTeamLock(context.db, teamId, nowMs());
}

ServiceRules &TeamDesk::rules() const
{
    return im().rules();
}

// The service's code goes out unchanged as the HTTP status; a status without a description gets a
// general text.
void TeamDesk::requireOk(const NimStatus &status)
{
    if (!status.ok())
        teamRefuse(status.code, status.desc.value_or(QStringLiteral("无权执行此操作")));
}

void TeamDesk::requireChange(const QString &actor, const QString &teamId, ServiceTeamChange change) const
{
    requireOk(rules().mayChangeTeam(actor, teamId, change));
}

void TeamDesk::requireText(ServiceTextField field, const QString &text) const
{
    if (const std::optional<QString> refused = rules().textRefusal(field, text))
        teamRefuse(400, *refused);
}

bool TeamDesk::isStaff(const NimTeamMember &member)
{
    return member.memberRole == NimTeamMemberRole::Owner || member.memberRole == NimTeamMemberRole::Manager;
}

void TeamDesk::requireStaff(const NimTeamMember &member)
{
    if (!isStaff(member))
        teamRefuse(403, QStringLiteral("只有群主或管理员可以执行此操作"));
}

QString TeamDesk::roleText(NimTeamMemberRole role)
{
    switch (role) {
    case NimTeamMemberRole::Owner:
        return QStringLiteral("owner");
    case NimTeamMemberRole::Manager:
        return QStringLiteral("manager");
    case NimTeamMemberRole::Normal:
        break;
    }
    return QStringLiteral("member");
}

// The viewer is part of the id, so code acting for several members has to build it anew for each
// one.
QString TeamDesk::conversationIdFor(const QString &viewer, const NimTeam &team)
{
    const NimConversationType type =
        team.teamType == NimTeamType::Super ? NimConversationType::SuperTeam : NimConversationType::Team;
    return joinNimConversationId(viewer, type, team.teamId);
}

// A team without a row gets the defaults of Side, and reading does not store them; the row appears
// with the first saveSide.
TeamDesk::Side TeamDesk::side(const QString &teamId) const
{
    Side side;
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT chat_banned_mode, invite_mode, share_mode, card_disabled, speak_windows, level_id "
                       "FROM teams_side WHERE team_id = ?"),
        {teamId});
    if (query.next()) {
        side.chatBannedMode = query.value(0).toInt();
        side.inviteMode = query.value(1).toInt();
        side.shareMode = query.value(2).toInt();
        side.cardDisabled = query.value(3).toInt();
        // Stored text that does not parse, or parses to something other than an array, becomes an
        // empty array, so callers can count on an array.
        const std::optional<Json> windows = parseJsonIn(query.value(4).toString());
        side.speakWindows = windows && windows->is_array() ? *windows : Json::array();
        side.levelId = query.value(5).toLongLong();
    }
    return side;
}

// Replaces the whole row. Load it with side(), change fields and save that; a Side built from
// scratch would reset the other switches to their defaults.
void TeamDesk::saveSide(const QString &teamId, const Side &side) const
{
    context.db.run(QStringLiteral("INSERT OR REPLACE INTO teams_side (team_id, chat_banned_mode, invite_mode, "
                                  "share_mode, card_disabled, speak_windows, level_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {teamId, side.chatBannedMode, side.inviteMode, side.shareMode, side.cardDisabled,
                    qs(side.speakWindows.dump()), side.levelId});
}

// Equal switches give equal text, which syncExtension relies on to see that nothing changed. Chat
// ban mode, speak windows and level are not part of it.
QString TeamDesk::extensionOf(const Side &side)
{
    Json extension = Json::object();
    extension["card_disabled"] = side.cardDisabled;
    extension["share_mode"] = side.shareMode;
    extension["invite_mode"] = side.inviteMode;
    return qs(extension.dump());
}

// The new text takes the place of the whole server extension, so other keys in it are not kept.
// The rest of the team goes back as liveTeam read it.
void TeamDesk::syncExtension(const QString &teamId, const QString &operatorId, const Side &side) const
{
    NimTeam info = liveTeam(teamId);
    const QString text = extensionOf(side);
    // An extension not set yet never equals a text, so a first sync goes through, while an
    // unchanged one costs no update.
    if (info.serverExtension == text)
        return;
    info.serverExtension = text;
    im().teams().updateInfo(teamId, operatorId, info);
}

bool TeamDesk::memberChatBanned(const QString &teamId, const QString &accid) const
{
    const std::optional<QVariant> banned = context.db.scalar(
        QStringLiteral("SELECT chat_banned FROM teams_member_flags WHERE team_id = ? AND accid = ?"), {teamId, accid});
    return banned && banned->toInt() != 0;
}

Json TeamDesk::memberJson(const NimTeamMember &member) const
{
    Json out = Json::object();
    out["accid"] = utf8(member.accountId);
    if (const std::optional<DevAccount> account = context.accounts.byAccid(member.accountId)) {
        out["nickname"] = utf8(account->nickname);
        if (!account->avatar.isEmpty())
            out["avatar_url"] = utf8(account->avatar);
    }
    out["role"] = utf8(roleText(member.memberRole));
    if (member.teamNick)
        out["team_nick"] = utf8(*member.teamNick);
    out["chat_banned"] = memberChatBanned(member.teamId, member.accountId);
    return out;
}

// Gives 404 through liveTeam but does not test that `viewer` belongs to the team; that is left to
// the caller. The viewer decides two fields, the conversation id and the seen hash. Account and
// ban flag are looked up member by member, so the cost grows with the team.
Json TeamDesk::profileJson(const QString &teamId, const QString &viewer) const
{
    const NimTeam team = liveTeam(teamId);
    const Side s = side(teamId);
    Json members = Json::array();
    for (const NimTeamMember &member : im().teams().members(teamId))
        members.push_back(memberJson(member));
    Json out = Json::object();
    out["team_id"] = utf8(team.teamId);
    // The viewer's own product id of the team conversation: the chat page reports reads under it.
    out["conversation_id"] = convIdFor(context, viewer, conversationIdFor(viewer, team));
    out["name"] = utf8(team.name);
    out["owner_accid"] = utf8(team.ownerAccountId);
    out["member_count"] = team.memberCount;
    out["members"] = std::move(members);
    if (team.avatar && !team.avatar->isEmpty())
        out["avatar_url"] = utf8(*team.avatar);
    out["group_read_available"] = true;
    // One reading of the lock feeds status, ban_status and frozen, so the three agree even if a
    // freeze ends meanwhile.
    const DevTeamLock lock = lockOf(teamId);
    out["status"] = lock.state == DevTeamLock::State::Banned   ? "banned"
                    : lock.state == DevTeamLock::State::Frozen ? "frozen"
                                                               : "normal";
    out["ban_status"] = lock.state == DevTeamLock::State::Banned ? 1 : 0;
    out["frozen"] = lock.state == DevTeamLock::State::Frozen;
    if (lock.state == DevTeamLock::State::Frozen) {
        out["frozen_at"] = utf8(teamIsoTime(lock.sinceMs));
        if (lock.untilMs)
            out["frozen_until"] = utf8(teamIsoTime(*lock.untilMs));
    }
    if (team.announcement)
        out["announcement"] = utf8(*team.announcement);
    // A flags row can exist without a hash, so both a missing row and a NULL column leave the key
    // out.
    const std::optional<QVariant> seen = context.db.scalar(
        QStringLiteral("SELECT seen_hash FROM teams_member_flags WHERE team_id = ? AND accid = ?"), {teamId, viewer});
    if (seen && !seen->isNull())
        out["my_announcement_seen_hash"] = utf8(seen->toString());
    if (team.intro)
        out["intro"] = utf8(*team.intro);
    out["chat_banned_mode"] = s.chatBannedMode;
    out["speak_windows"] = s.speakWindows;
    out["invite_mode"] = s.inviteMode;
    out["server_extension"] = utf8(team.serverExtension.value_or(QStringLiteral("{}")));
    out["member_limit"] = team.memberLimit;
    // A team exactly at its limit is not over it: 200 of 200 gives false, 201 of 200 gives true.
    out["quota_overflow"] = team.memberCount > team.memberLimit;
    out["quota_overflow_hint"] = team.memberCount > team.memberLimit
        ? "群成员已超出当前等级上限，请申请升级"
        : "";
    out["join_mode"] = static_cast<int>(team.joinMode);
    QSqlQuery level = context.db.run(QStringLiteral("SELECT name, rank, badge_url FROM teams_levels WHERE id = ?"),
                                     {s.levelId});
    if (level.next()) {
        out["level_id"] = s.levelId;
        out["level_name"] = utf8(level.value(0).toString());
        out["level_rank"] = level.value(1).toLongLong();
        if (!level.value(2).isNull())
            out["badge_url"] = utf8(level.value(2).toString());
    }
    return out;
}

} // namespace orvane
