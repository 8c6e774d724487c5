/*
 * Serves the message side of a team over HTTP: history, single messages, pins, clearing, posting
 * in a member's name and the record of announcement reads. Handlers take the team id from the path
 * and call memberOf before their other checks; those that change what the team shares then ask
 * requireChange. Messages are looked up in the list visible to the caller, so one hidden from that
 * member counts as absent. Writes run under a TeamWrite, with pins and audit rows in the product's
 * tables and messages in the IM service. addTeamContentRoutes creates the two tables and binds the
 * handlers.
 */
#include "core/base/json_in.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/routes_teams_common.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_message_records.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"

#include <QRegularExpression>
#include <algorithm>

namespace orvane {

namespace {
// Serves both as the default page size and as the largest one a client can get.
constexpr int kTeamsContentPage = 50;
// The refusal text in teamsPin spells this number out, so the two have to change together.
constexpr int kTeamsContentPinLimit = 10;
// Compared with QString::size(), so it counts UTF-16 units, after trimming.
constexpr int kTeamsContentClientIdLimit = 128;

// Types without a case of their own are reported as "custom", so a new NimMessageType reaches
// clients that way until it gets a name here.
QString teamsContentKind(NimMessageType type)
{
    switch (type) {
    case NimMessageType::Text:
        return QStringLiteral("text");
    case NimMessageType::Image:
        return QStringLiteral("image");
    case NimMessageType::Audio:
        return QStringLiteral("audio");
    case NimMessageType::Video:
        return QStringLiteral("video");
    case NimMessageType::Location:
        return QStringLiteral("location");
    case NimMessageType::File:
        return QStringLiteral("file");
    case NimMessageType::Notification:
        return QStringLiteral("notification");
    case NimMessageType::Tip:
        return QStringLiteral("tip");
    default:
        break;
    }
    return QStringLiteral("custom");
}

// A team message in the client's message record form; the product id is the service's id.
Json teamsContentMessage(const NimMessage &message)
{
    Json out = Json::object();
    // Clients can hand this number back to the message and pin routes, where QString::number turns
    // it into the service's id again.
    out["id"] = message.messageServerId.toLongLong();
    out["kind"] = utf8(teamsContentKind(message.messageType));
    out["body"] = utf8(message.text.value_or(QString()));
    out["sender_accid"] = utf8(message.senderId);
    out["receiver_accid"] = utf8(message.receiverId);
    out["client_msg_id"] = utf8(message.messageClientId);
    out["server_msg_id"] = utf8(message.messageServerId);
    out["sent_at"] = utf8(teamIsoTime(message.createTime));
    out["status"] = "sent";
    if (message.serverExtension)
        out["server_extension"] = utf8(*message.serverExtension);
    // An attachment without a url yields no media at all; the other properties are added when
    // known.
    if (message.attachment && message.attachment->url) {
        Json media = Json::object();
        media["url"] = utf8(*message.attachment->url);
        if (message.attachment->width)
            media["width"] = *message.attachment->width;
        if (message.attachment->height)
            media["height"] = *message.attachment->height;
        if (message.attachment->name)
            media["name"] = utf8(*message.attachment->name);
        if (message.attachment->size)
            media["size"] = *message.attachment->size;
        out["media"] = std::move(media);
    }
    return out;
}

// The service decides what this viewer sees; the sort puts the oldest first, which the paging in
// teamsHistory depends on. Being stable, it leaves messages of the same millisecond in the
// service's order.
QList<NimMessage> teamsContentVisible(TeamDesk &desk, const QString &viewer, const QString &teamId)
{
    QList<NimMessage> list = desk.im().messages().visibleFor(
        viewer, ServiceMessages::keyOf(viewer, NimConversationType::Team, teamId));
    std::stable_sort(list.begin(), list.end(),
                     [](const NimMessage &a, const NimMessage &b) { return a.createTime < b.createTime; });
    return list;
}

// Scans the viewer's visible messages, so one the viewer cannot see gives nothing and callers
// answer 404. The cost grows with the length of the history.
std::optional<NimMessage> teamsContentFind(TeamDesk &desk, const QString &viewer, const QString &teamId,
                                           const QString &serverId)
{
    for (const NimMessage &message : teamsContentVisible(desk, viewer, teamId)) {
        if (message.messageServerId == serverId)
            return message;
    }
    return std::nullopt;
}

// Clears member by member, since the conversation id differs for each, then posts a notice, drops
// the pins and blanks the audit texts. A failure for one member is reported and does not stop the
// rest: with five members and one failure the reply has cleared 4, failed 1 and that account in
// failed_accids.
DevReply teamsClear(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Clear);
    const NimTeam team = desk.liveTeam(teamId);
    TeamWrite write(desk);
    int cleared = 0;
    Json failed = Json::array();
    for (const QString &member : desk.im().teams().memberIds(teamId)) {
        NimClearHistoryOption option;
        option.conversationId = TeamDesk::conversationIdFor(member, team);
        option.deleteRoam = true;
        option.onlineSync = true;
        if (desk.im().messages().clearHistory(member, QString(), option).ok())
            ++cleared;
        else
            failed.push_back(utf8(member));
    }
    // Members' clients drop their local copies on this notice, which only the owner may post.
    NimMessage notice;
    notice.messageType = NimMessageType::Tip;
    notice.text = QStringLiteral("群主清空了本群聊天记录");
    notice.serverExtension = QStringLiteral("{\"team_clear\":1}");
    // Sent after the loop, so that the clearing does not take the notice with it.
    desk.im().messages().send(request.account, QString(), TeamDesk::conversationIdFor(request.account, team), notice,
                              SendOrigin::Service);
    // Pins refer to messages just cleared, so they go in the same write.
    desk.context.db.run(QStringLiteral("DELETE FROM teams_pins WHERE team_id = ?"), {teamId});
    devForgetTeamAuditTexts(desk, teamId);
    write.commit();
    Json out = Json::object();
    out["cleared"] = cleared;
    // Read before the next line moves the array away; in the other order the size would be lost.
    out["failed"] = static_cast<int>(failed.size());
    out["failed_accids"] = std::move(failed);
    return DevReply::ok(out);
}

// Unlike teamPathNumber it accepts 0, and a blank value counts as not given. Negatives and text
// that is no number get 400.
std::optional<qint64> teamsContentQueryNumber(const DevRequest &request, const char *key)
{
    const QString text = request.queryText(QString::fromLatin1(key)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 0)
        teamRefuse(400, kDevBadParameterText);
    return number;
}

// Filters the visible messages by type and time, then cuts the newest page off the end of the
// list, leaving it oldest first. Clients page backwards by sending `next` as `before`.
DevReply teamsHistory(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    // The cursor is the time of the oldest message of the previous page.
    const std::optional<qint64> before = teamsContentQueryNumber(request, "before");
    const std::optional<qint64> begin = teamsContentQueryNumber(request, "begin_time");
    const std::optional<qint64> end = teamsContentQueryNumber(request, "end_time");
    const std::optional<qint64> limit = teamsContentQueryNumber(request, "limit");
    // Clamped, not refused: no limit gives 50, 0 gives 1 and 500 gives 50. As pageSize is at least
    // 1, page cannot be empty when `more` is true, and page.first() below depends on that.
    const int pageSize = static_cast<int>(std::clamp<qint64>(limit.value_or(kTeamsContentPage), 1, kTeamsContentPage));
    QList<NimMessage> matching;
    for (const NimMessage &message : teamsContentVisible(desk, request.account, teamId)) {
        // Membership notices are the IM service's own record, not the team's conversation.
        if (message.messageType == NimMessageType::Notification)
            continue;
        // `before` is exclusive, so the message the cursor came from is not sent again; begin_time
        // and end_time are both inclusive.
        if ((before && message.createTime >= *before) || (begin && message.createTime < *begin)
            || (end && message.createTime > *end))
            continue;
        matching.append(message);
    }
    const bool more = matching.size() > pageSize;
    // With 120 matches and a pageSize of 50, mid(70) takes indexes 70 to 119, and `next` is the
    // time of index 70. With 30 matches the start would be -20, so max makes it 0 and the whole
    // list is the page.
    const QList<NimMessage> page = matching.mid(std::max<qsizetype>(0, matching.size() - pageSize));
    Json items = Json::array();
    for (const NimMessage &message : page)
        items.push_back(teamsContentMessage(message));
    Json out = Json::object();
    out["items"] = std::move(items);
    out["has_more"] = more;
    if (more)
        out["next"] = std::to_string(page.first().createTime);
    return DevReply::ok(out);
}

DevReply teamsMessage(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    const qint64 id = teamPathNumber(request.args.value(1));
    // Going through a number normalises the path text: "007" is looked up as "7".
    const std::optional<NimMessage> message = teamsContentFind(desk, request.account, teamId, QString::number(id));
    if (!message)
        teamRefuse(404, QStringLiteral("消息不存在"));
    return DevReply::ok(teamsContentMessage(*message));
}

// Newest pin first, with the message id settling ties. The summary follows what this viewer can
// see: a pin whose message is hidden from them is still listed, but without the "message" key.
Json teamsPins(TeamDesk &desk, const QString &teamId, const QString &viewer)
{
    Json items = Json::array();
    QSqlQuery query = desk.context.db.run(
        QStringLiteral("SELECT message_id, operator_accid, created_at FROM teams_pins WHERE team_id = ? "
                       "ORDER BY created_at DESC, message_id DESC"),
        {teamId});
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        Json pin = Json::object();
        pin["message_id"] = id;
        pin["operator_accid"] = utf8(query.value(1).toString());
        pin["created_at"] = utf8(teamIsoTime(query.value(2).toLongLong()));
        // Each pin scans the visible history anew; the pin limit keeps the number of scans small.
        if (const auto message = teamsContentFind(desk, viewer, teamId, QString::number(id))) {
            Json summary = Json::object();
            summary["kind"] = utf8(teamsContentKind(message->messageType));
            summary["text"] = utf8(message->text.value_or(QString()));
            summary["from_accid"] = utf8(message->senderId);
            summary["sent_at"] = utf8(teamIsoTime(message->createTime));
            summary["server_msg_id"] = utf8(message->messageServerId);
            pin["message"] = std::move(summary);
        }
        items.push_back(std::move(pin));
    }
    return Json{{"items", std::move(items)}};
}

// Pinning a message twice is no error: the second call adds no row and keeps the first operator
// and time. The reply is the full list in either case, as in teamsUnpin.
DevReply teamsPin(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    // Only the owner pins: managers may not.
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Pin);
    QString serverId;
    // message_id wins when both are sent, and server_msg_id is then not read. A null message_id
    // counts as not sent.
    if (const std::optional<qint64> id = teamBodyInt(request, "message_id"))
        serverId = QString::number(*id);
    else if (const std::optional<QString> text = teamBodyText(request, "server_msg_id"))
        serverId = text->trimmed();
    if (serverId.isEmpty())
        teamRefuse(400, QStringLiteral("缺少必要参数"));
    // Ties the id to this team and to what the caller can see, so an id from another conversation
    // is refused instead of being stored as a pin.
    const std::optional<NimMessage> message = teamsContentFind(desk, request.account, teamId, serverId);
    if (!message)
        teamRefuse(404, QStringLiteral("消息不存在"));
    const qint64 id = message->messageServerId.toLongLong();
    const bool pinned = desk.context.db
                            .scalar(QStringLiteral("SELECT 1 FROM teams_pins WHERE team_id = ? AND message_id = ?"),
                                    {teamId, id})
                            .has_value();
    // Opened before the count, so that the count and the insert share one transaction. The refusal
    // below leaves it uncommitted.
    TeamWrite write(desk);
    if (!pinned) {
        const qint64 count =
            desk.context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM teams_pins WHERE team_id = ?"), {teamId})
                ->toLongLong();
        // Nine pins allow a tenth; ten refuse the next. A message already pinned skips this test,
        // so repeating a pin works on a full list too.
        if (count >= kTeamsContentPinLimit)
            teamRefuse(400, QStringLiteral("最多只能置顶10条消息"));
        desk.context.db.run(QStringLiteral("INSERT INTO teams_pins (team_id, message_id, operator_accid, created_at) "
                                           "VALUES (?, ?, ?, ?)"),
                            {teamId, id, request.account, desk.nowMs()});
    }
    write.commit();
    return DevReply::ok(teamsPins(desk, teamId, request.account));
}

// Deleting a pin that is not there changes nothing and still answers with the list, so the call
// can be repeated. The message is not looked up, which lets a pin be removed after its message is
// gone.
DevReply teamsUnpin(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::Pin);
    const qint64 id = teamPathNumber(request.args.value(1));
    TeamWrite write(desk);
    desk.context.db.run(QStringLiteral("DELETE FROM teams_pins WHERE team_id = ? AND message_id = ?"), {teamId, id});
    write.commit();
    return DevReply::ok(teamsPins(desk, teamId, request.account));
}

// Does not commit: callers hold a TeamWrite, so the row stands or falls with their other changes.
// The returned row id goes to the client as event_id.
qint64 teamsAudit(TeamDesk &desk, const QString &teamId, const QString &kind, const QString &actor,
                  const QString &target, const QString &serverId, const QString &text)
{
    const QSqlQuery query = desk.context.db.run(
        QStringLiteral("INSERT INTO teams_audit (team_id, kind, actor_accid, target_accid, message_server_id, text, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {teamId, kind, actor, target, serverId, text, desk.nowMs()});
    return query.lastInsertId().toLongLong();
}

// Posts a message with the target as its sender, while the audit row names the caller as actor.
// The right to do so, the target's membership and the body fields are checked before the TeamWrite
// opens, so a bad request writes nothing.
DevReply teamsOwnerSend(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    desk.requireChange(request.account, teamId, ServiceTeamChange::OwnerSend);
    const NimTeam team = desk.liveTeam(teamId);
    const QString target = teamRequiredText(request, "target_accid").trimmed();
    if (!desk.im().teams().member(teamId, target))
        teamRefuse(404, QStringLiteral("该用户不是群成员"));
    const QString kind = teamRequiredText(request, "kind");
    const QString clientId = teamRequiredText(request, "client_msg_id").trimmed();
    if (clientId.isEmpty() || clientId.size() > kTeamsContentClientIdLimit)
        teamRefuse(400, kDevBadParameterText);
    NimMessage message;
    message.messageClientId = clientId;
    if (kind == QStringLiteral("text")) {
        const QString text = teamBodyText(request, "text").value_or(QString()).trimmed();
        // The rule's own wording is dropped for one text that covers both the empty and the
        // refused case.
        if (text.isEmpty() || desk.rules().textRefusal(ServiceTextField::MessageText, text))
            teamRefuse(400, QStringLiteral("消息内容不能为空且不能超过5000字"));
        message.messageType = NimMessageType::Text;
        message.text = text;
    } else if (kind == QStringLiteral("image")) {
        const QString url = teamBodyText(request, "image_url").value_or(QString()).trimmed();
        const std::optional<qint64> width = teamBodyInt(request, "width");
        const std::optional<qint64> height = teamBodyInt(request, "height");
        if (!url.startsWith(QStringLiteral("http://")) && !url.startsWith(QStringLiteral("https://")))
            teamRefuse(400, QStringLiteral("图片地址无效"));
        // Either size may be missing, but one that is given must lie in 1 to 100000, so the casts
        // to int below lose nothing.
        if ((width && (*width <= 0 || *width > 100000)) || (height && (*height <= 0 || *height > 100000)))
            teamRefuse(400, kDevBadParameterText);
        NimAttachment attachment;
        attachment.kind = NimAttachmentKind::Image;
        attachment.url = url;
        if (width)
            attachment.width = static_cast<int>(*width);
        if (height)
            attachment.height = static_cast<int>(*height);
        message.messageType = NimMessageType::Image;
        message.attachment = attachment;
    } else {
        teamRefuse(400, QStringLiteral("不支持的消息类型"));
    }
    TeamWrite write(desk);
    // In the member's name, on the owner's word: the team's lock holds it, the member's mute not.
    const NimResult<NimMessage> sent = desk.im().messages().send(
        target, QString(), TeamDesk::conversationIdFor(target, team), message, SendOrigin::OnBehalf);
    // A refusal by the service's rules keeps its reason and 403; other failures, and a success
    // without a message, become a general 400. Both throw before the audit row is written.
    if (sent.code == nimcode::kForbidden)
        teamRefuse(403, sent.desc.value_or(QStringLiteral("发送失败")));
    if (!sent.ok() || !sent.data)
        teamRefuse(400, QStringLiteral("发送失败"));
    // An image message carries no text, so its audit row holds an empty string.
    const qint64 eventId = teamsAudit(desk, teamId, QStringLiteral("owner_send"), request.account, target,
                                      sent.data->messageServerId, message.text.value_or(QString()));
    write.commit();
    Json out = Json::object();
    out["message_server_id"] = utf8(sent.data->messageServerId);
    out["sender_accid"] = utf8(target);
    out["event_id"] = eventId;
    return DevReply::ok(out);
}

// Writes the audit record and nothing else; the message itself is not changed here.
DevReply teamsOwnerEditAudit(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    // The edit itself went through the IM service, which holds the same rules; its record
    // holds to them too.
    TeamDesk::requireOk(desk.rules().mayPost(request.account, teamId, ServicePost::Edit, nullptr));
    desk.requireChange(request.account, teamId, ServiceTeamChange::OwnerEdit);
    const QString target = teamRequiredText(request, "target_accid").trimmed();
    const QString serverId = teamRequiredText(request, "message_server_id").trimmed();
    // Not trimmed, unlike the two ids, so the record keeps the text as the client sent it.
    const QString text = teamRequiredText(request, "text");
    desk.requireText(ServiceTextField::MessageText, text);
    const std::optional<NimMessage> message = teamsContentFind(desk, request.account, teamId, serverId);
    // A wrong target_accid answers with the same 404 as a missing message, so the record cannot
    // name someone who did not send it.
    if (!message || message->senderId != target)
        teamRefuse(404, QStringLiteral("消息不存在"));
    TeamWrite write(desk);
    const qint64 eventId =
        teamsAudit(desk, teamId, QStringLiteral("owner_edit"), request.account, target, serverId, text);
    write.commit();
    return DevReply::ok(Json{{"event_id", eventId}});
}

// Stores the hash that profileJson later returns to the same member as my_announcement_seen_hash.
// It is checked for form, not compared with the current announcement. Membership is enough here,
// since the caller changes just their own row.
DevReply teamsAnnouncementRead(TeamDesk &desk, DevRequest &request)
{
    const QString teamId = request.args.value(0);
    desk.memberOf(teamId, request.account);
    const QString hash = teamRequiredText(request, "hash").trimmed().toLower();
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{16}$"));
    // Tested after trimming and lowering, so "0123456789ABCDEF" passes and is stored in small
    // letters; 15 or 17 digits are refused.
    if (!kHex.match(hash).hasMatch())
        teamRefuse(400, kDevBadParameterText);
    TeamWrite write(desk);
    // The update names seen_hash alone, so a chat ban already in the row survives; INSERT OR
    // REPLACE would put chat_banned back to 0.
    desk.context.db.run(QStringLiteral("INSERT INTO teams_member_flags (team_id, accid, seen_hash) VALUES (?, ?, ?) "
                                       "ON CONFLICT (team_id, accid) DO UPDATE SET seen_hash = excluded.seen_hash"),
                        {teamId, request.account, hash});
    write.commit();
    return DevReply::ok();
}
} // namespace

// Rows stay and just their text is emptied, including those stamped in the current millisecond. It
// opens no TeamWrite itself, so a caller that needs it to succeed or fail with other changes holds
// one, as teamsClear does.
void devForgetTeamAuditTexts(TeamDesk &desk, const QString &teamId)
{
    desk.context.db.run(QStringLiteral("UPDATE teams_audit SET text = '' WHERE team_id = ? AND created_at <= ?"),
                        {teamId, desk.nowMs()});
}

// The tables are ensured before the routes are bound, so handlers find them in place.
void addTeamContentRoutes(DevRouter &router, const TeamDeskPtr &desk)
{
    // The primary key backs up the check in teamsPin: a team cannot hold two rows for one message.
    desk->context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_pins (team_id TEXT NOT NULL, "
                                           "message_id INTEGER NOT NULL, operator_accid TEXT NOT NULL, "
                                           "created_at INTEGER NOT NULL, PRIMARY KEY (team_id, message_id))"));
    // AUTOINCREMENT keeps the ids of deleted rows from being used again, so an event_id goes on
    // naming one record.
    desk->context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS teams_audit (id INTEGER PRIMARY KEY "
                                           "AUTOINCREMENT, team_id TEXT NOT NULL, kind TEXT NOT NULL, actor_accid "
                                           "TEXT NOT NULL, target_accid TEXT NOT NULL, message_server_id TEXT, "
                                           "text TEXT, created_at INTEGER NOT NULL)"));
    // The handler is a plain function pointer, so it gets its state through its arguments; the
    // lambda for the pinned list fits because it captures nothing. The desk is captured by value
    // and so shares ownership, while the router is a reference used during this call.
    const auto route = [&router, desk](const char *method, const char *pattern,
                                        DevReply (*handler)(TeamDesk &, DevRequest &)) {
        addDeskRoute(router, desk, method, pattern, handler);
    };
    route("POST", "/api/v1/teams/{}/clear-messages", teamsClear);
    route("GET", "/api/v1/teams/{}/history", teamsHistory);
    route("GET", "/api/v1/teams/{}/messages/{}", teamsMessage);
    // teamsPins does not check membership itself, so that is done here first.
    route("GET", "/api/v1/teams/{}/pinned", [](TeamDesk &d, DevRequest &r) {
        d.memberOf(r.args.value(0), r.account);
        return DevReply::ok(teamsPins(d, r.args.value(0), r.account));
    });
    route("POST", "/api/v1/teams/{}/pinned", teamsPin);
    route("DELETE", "/api/v1/teams/{}/pinned/{}", teamsUnpin);
    route("POST", "/api/v1/teams/{}/owner-send", teamsOwnerSend);
    route("POST", "/api/v1/teams/{}/owner-edit-audit", teamsOwnerEditAudit);
    route("POST", "/api/v1/teams/{}/announcement-read", teamsAnnouncementRead);
}

} // namespace orvane
