/*
 * Handles friend requests over HTTP and binds the friend and block routes to their handlers. A
 * request row starts as pending, is refreshed when the same person asks again, and is settled by
 * its recipient as accepted or rejected. Accepting writes one friend_links row per side, which is
 * what devAreFriends looks up afterwards. Database changes are committed before anything is
 * pushed, and clients hear of them through a custom notice, a friend event or both.
 * addFriendRoutes creates the tables the handlers query, so it has to run before any of them.
 */
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_friends_store.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_wire/service_connection.h"

#include <QSqlQuery>

namespace orvane {

namespace {

// The status of an open request. frRequestsDecide turns away a row holding anything else.
const QString kFrPending = QStringLiteral("pending");

// One friend_requests row, with the fields in the column order of the SELECT in frRequestById,
// which fills them by position. Reordering one without the other puts values in the wrong fields.
struct FrRequestRow
{
    qint64 id = 0;
    QString from;
    QString to;
    // Stays a QVariant so that a NULL column can be told from text; frRequestJson leaves the
    // "message" key out for NULL.
    QVariant message;
    QString status;
    qint64 createdMs = 0;
};

// Gives none when no row has the id. Handlers also use it to read a row back after a write, so
// that replies and pushes show what was stored.
std::optional<FrRequestRow> frRequestById(DevContext &context, qint64 id)
{
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, from_accid, to_accid, message, status, created_ms FROM friend_requests WHERE id = ?"),
        {id});
    if (!query.next())
        return std::nullopt;
    return FrRequestRow{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                      query.value(3),          query.value(4).toString(), query.value(5).toLongLong()};
}

// A request as `viewer` sees it: the names are those of the other party.
Json frRequestJson(DevContext &context, const FrRequestRow &row, const QString &viewer)
{
    Json out = Json::object();
    out["id"] = row.id;
    out["from_accid"] = utf8(row.from);
    out["to_accid"] = utf8(row.to);
    if (!row.message.isNull())
        out["message"] = utf8(row.message.toString());
    out["status"] = utf8(row.status);
    out["created_at"] = utf8(devIsoTime(row.createdMs));
    // For a request from a to b, viewer a gets b's name and avatar, and viewer b gets a's. A
    // viewer who is not the sender is taken for the recipient, so callers must pass one of the two
    // parties.
    const QString other = viewer == row.from ? row.to : row.from;
    // When the account is not found the item is still returned, only without nickname, avatar and
    // e-mail.
    if (const auto account = context.accounts.byAccid(other)) {
        out["nickname"] = utf8(account->nickname);
        if (!account->avatar.isEmpty())
            out["avatar_url"] = utf8(account->avatar);
        // The one asked sees who asks, e-mail and all, to decide; the one asking learns the
        // other's e-mail only as a friend, as on the user card.
        if (viewer == row.to || devAreFriends(context.db, viewer, other))
            out["email"] = utf8(account->email);
    }
    return out;
}

// The custom notification the client's notice center reads a friend event from: "t", the other
// party's account and nickname, the request's greeting and id.
void frFriendNotice(DevContext &context, const FrRequestRow &row, const QString &type, const QString &to)
{
    // The notice names whoever is not being told. For a request from a to b, telling b gives
    // from_accid a, while telling a about the decision gives from_accid b, although a made the
    // request.
    const QString other = to == row.to ? row.from : row.to;
    Json content = Json::object();
    content["t"] = utf8(type);
    content["from_accid"] = utf8(other);
    if (const auto account = context.accounts.byAccid(other))
        content["nickname"] = utf8(account->nickname);
    // The greeting travels only with the request itself; the accepted and rejected notices point
    // back to it by request_id.
    if (!row.message.isNull() && type == QLatin1String("friend_request"))
        content["message"] = utf8(row.message.toString());
    content["request_id"] = row.id;
    context.im->notices().sendCustom(other, to, QString::fromStdString(content.dump()));
}

// Tells `to` twice about one step: by the custom notice and by a friend event. Any kind but
// ApplicationRejected is announced as "friend_request", so an acceptance must not come through
// here; frRequestsDecide sends that with friendsPushChange and frFriendNotice.
void frRequestPush(DevContext &context, const FrRequestRow &row, ServiceFriendEvent::Kind kind, const QString &to)
{
    frFriendNotice(context, row,
                   kind == ServiceFriendEvent::Kind::ApplicationRejected ? QStringLiteral("friend_rejected")
                                                                         : QStringLiteral("friend_request"),
                   to);
    ServiceFriendEvent event;
    event.kind = kind;
    // The account here depends on who is told, while the applicant and recipient below stay the
    // same for both parties.
    event.accountId = to == row.to ? row.from : row.to;
    event.application.applicantAccountId = row.from;
    event.application.recipientAccountId = row.to;
    // The operator is the one who took the step: the sender when a request arrives, the recipient
    // when it is rejected.
    event.application.operatorAccountId = kind == ServiceFriendEvent::Kind::ApplicationReceived ? row.from : row.to;
    if (!row.message.isNull())
        event.application.postscript = row.message.toString();
    event.application.status = kind == ServiceFriendEvent::Kind::ApplicationRejected
                                   ? NimFriendApplicationStatus::Rejected
                                   : NimFriendApplicationStatus::Initial;
    // Asking again rewrites created_ms, so a repeated request carries the time it was last made.
    event.application.timestamp = row.createdMs;
    context.im->notices().pushFriendEvent(to, event);
}

// Pages by id instead of by offset: new requests get higher ids, so those arriving between two
// calls do not shift the older pages.
DevReply frRequestsList(DevContext &context, DevRequest &request)
{
    const QString box = request.queryText(QStringLiteral("box"));
    if (box != QLatin1String("in") && box != QLatin1String("out"))
        return devBadInput();
    const QString status = request.queryText(QStringLiteral("status")).trimmed();
    qint64 limit = 50;
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        const auto given = devPositiveId(request.queryText(QStringLiteral("limit")));
        if (!given)
            return devBadInput();
        // A limit of 500 becomes 200, and a missing one stays 50. A value devPositiveId does not
        // accept is an error, not a reason to use the default.
        limit = std::min<qint64>(*given, 200);
    }
    // Without a cursor, the largest qint64 lets `id < ?` pass every row, so the first page needs
    // no query of its own.
    qint64 cursor = std::numeric_limits<qint64>::max();
    if (request.query.hasQueryItem(QStringLiteral("cursor"))) {
        const auto given = devPositiveId(request.queryText(QStringLiteral("cursor")));
        if (!given)
            return devBadInput();
        cursor = *given;
    }
    const QString column = box == QLatin1String("in") ? QStringLiteral("to_accid") : QStringLiteral("from_accid");
    // A column name cannot be a bound value, so it is joined in from one of two fixed literals
    // while the rest is bound. The first status value is a switch: 0 for a blank status turns the
    // filter off, 1 makes the row's status match. One row more than the limit is fetched to learn
    // whether another page follows.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id FROM friend_requests WHERE ") + column
            + QStringLiteral(" = ? AND id < ? AND (? = 0 OR status = ?) ORDER BY id DESC LIMIT ?"),
        {request.account, cursor, status.isEmpty() ? 0 : 1, status, limit + 1});
    QList<qint64> ids;
    while (query.next())
        ids.append(query.value(0).toLongLong());
    Json items = Json::array();
    for (qsizetype i = 0; i < ids.size() && i < limit; ++i) {
        if (const auto row = frRequestById(context, ids[i]))
            items.push_back(frRequestJson(context, *row, request.account));
    }
    Json data = Json::object();
    data["items"] = items;
    // With limit 2 and ids 9, 7, 4 fetched, the items are 9 and 7 and next_cursor is 7, so the
    // next call asks for ids below 7 and starts at 4. With only 9 and 7 fetched there is no
    // cursor.
    if (ids.size() > limit)
        data["next_cursor"] = ids[limit - 1];
    return DevReply::ok(data);
}

// The first failing check decides the reply, in this order: malformed input, refused text, asking
// oneself, unknown account, already friends, blocked. A row is written only after all of them
// pass.
DevReply frRequestsCreate(DevContext &context, DevRequest &request)
{
    // has() goes before body.at() because the lookup needs the key to be there.
    if (!request.has("to_accid") || !request.body.at("to_accid").is_string() || !devTextOrAbsent(request, "message"))
        return devBadInput();
    const QString to = request.text("to_accid").trimmed();
    const QString message = request.text("message");
    if (to.isEmpty())
        return devBadInput();
    if (const auto refused = context.im->rules().textRefusal(ServiceTextField::FriendNote, message))
        return devBadInput(*refused);
    if (to == request.account)
        return devBadInput(QStringLiteral("不能添加自己为好友"));
    if (!context.accounts.byAccid(to))
        return DevReply::fail(404, 404, QStringLiteral("用户不存在"));
    if (devAreFriends(context.db, request.account, to))
        return DevReply::fail(409, 409, QStringLiteral("你们已经是好友了"));
    // The owner comes first: this asks whether the recipient has blocked the caller, not the
    // reverse.
    if (devHasBlocked(context.db, to, request.account))
        return DevReply::fail(403, 403, QStringLiteral("对方拒绝添加你为好友"));
    DevDatabase::Transaction transaction(context.db);
    // A missing message and a JSON null are both stored as NULL.
    const QVariant messageValue = request.has("message") && !request.body.at("message").is_null() ? QVariant(message)
                                                                                                  : QVariant();
    // Asking again while a request is pending refreshes that request instead of piling up.
    const auto pending = context.db.scalar(
        QStringLiteral("SELECT id FROM friend_requests WHERE from_accid = ? AND to_accid = ? AND status = ?"),
        {request.account, to, kFrPending});
    qint64 id = 0;
    if (pending) {
        // The id is kept, so the request_id a client already holds still works and the request
        // keeps its place in the id-ordered list; only message and time change.
        id = pending->toLongLong();
        context.db.run(QStringLiteral("UPDATE friend_requests SET message = ?, created_ms = ? WHERE id = ?"),
                       {messageValue, context.im->nowMs(), id});
    } else {
        context.db.run(QStringLiteral("INSERT INTO friend_requests (from_accid, to_accid, message, status, created_ms) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {request.account, to, messageValue, kFrPending, context.im->nowMs()});
        // SQLite reports the last insert of the connection, so no other insert may come between
        // the two statements. The fallback 0 matches no row, as generated ids start at 1, and ends
        // in the 500 reply below.
        id = context.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).value_or(QVariant(0)).toLongLong();
    }
    transaction.commit();
    const auto row = frRequestById(context, id);
    if (!row)
        return DevReply::fail(500, 500, QStringLiteral("服务器繁忙，请稍后再试"));
    // This runs for a refreshed request too, so asking again notifies the recipient again.
    frRequestPush(context, *row, ServiceFriendEvent::Kind::ApplicationReceived, to);
    return DevReply::ok(frRequestJson(context, *row, request.account));
}

// Serves both accept and reject. A request can be settled once; a second attempt finds it no
// longer pending and gets 409.
DevReply frRequestsDecide(DevContext &context, DevRequest &request, bool accept)
{
    const auto id = devPositiveId(request.args.value(0));
    const auto row = id ? frRequestById(context, *id) : std::nullopt;
    // Someone else's request is as unknown as a missing one.
    if (!row || (row->to != request.account && row->from != request.account))
        return DevReply::fail(404, 404, QStringLiteral("好友申请不存在"));
    // The sender may know the request exists, having made it, so it gets 403 where a stranger gets
    // 404.
    if (row->to != request.account)
        return DevReply::fail(403, 403, QStringLiteral("只有被申请人可以处理该申请"));
    if (row->status != kFrPending)
        return DevReply::fail(409, 409, QStringLiteral("该申请已处理"));
    // The status, both link rows and any request the other way change together, so a friendship is
    // not left with one side only.
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("UPDATE friend_requests SET status = ? WHERE id = ?"),
                   {accept ? QStringLiteral("accepted") : QStringLiteral("rejected"), row->id});
    if (accept) {
        const qint64 now = context.im->nowMs();
        // Accepting a request from a to b inserts (a, b) and (b, a). OR IGNORE leaves a link that
        // already exists untouched, with its remark and star.
        for (const auto &[owner, peer] : {std::pair(row->from, row->to), std::pair(row->to, row->from)})
            context.db.run(QStringLiteral("INSERT OR IGNORE INTO friend_links (owner, peer, created_ms) VALUES (?, ?, ?)"),
                           {owner, peer, now});
        // Requests the other way are settled by the same friendship.
        context.db.run(QStringLiteral("UPDATE friend_requests SET status = 'accepted' WHERE from_accid = ? AND "
                                      "to_accid = ? AND status = ?"),
                       {row->to, row->from, kFrPending});
    }
    transaction.commit();
    // Pushed after the commit, so a client that reloads on the event reads the new state.
    // Acceptance reaches both sides as a friend event and the sender also as a notice; rejection
    // goes to the sender alone.
    if (accept) {
        friendsPushChange(context, row->from, int(ServiceFriendEvent::Kind::FriendAdded), row->to);
        friendsPushChange(context, row->to, int(ServiceFriendEvent::Kind::FriendAdded), row->from);
        frFriendNotice(context, *row, QStringLiteral("friend_accepted"), row->from);
    } else {
        frRequestPush(context, *row, ServiceFriendEvent::Kind::ApplicationRejected, row->from);
    }
    // Read again because `row` was loaded before the update and still says pending.
    return DevReply::ok(frRequestJson(context, *frRequestById(context, row->id), request.account));
}

} // namespace

// The tables are ensured before the first route is added, so no handler can meet a database
// without them.
void addFriendRoutes(DevRouter &router, DevContext &context)
{
    ensureFriendTables(context.db);
    const QString friends = QStringLiteral("/api/v1/friends");
    // The stored closure keeps a reference to the context, so the context must outlive the router.
    // The handler is a plain function pointer copied into the closure.
    const auto route = [&router, &context](const char *method, const QString &pattern,
                                           DevReply (*handler)(DevContext &, DevRequest &)) {
        router.add(QString::fromLatin1(method), pattern, DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("GET", friends, friendsList);
    route("GET", friends + QStringLiteral("/requests"), frRequestsList);
    route("POST", friends + QStringLiteral("/requests"), frRequestsCreate);
    // Neither this lambda nor the next captures anything, which is what lets them convert to the
    // function pointer `route` takes; the decision is fixed inside each.
    route("POST", friends + QStringLiteral("/requests/{}/accept"),
          [](DevContext &c, DevRequest &r) { return frRequestsDecide(c, r, true); });
    route("POST", friends + QStringLiteral("/requests/{}/reject"),
          [](DevContext &c, DevRequest &r) { return frRequestsDecide(c, r, false); });
    route("DELETE", friends + QStringLiteral("/{}"), friendsDelete);
    route("PUT", friends + QStringLiteral("/{}/remark"), friendsSetRemark);
    route("PUT", friends + QStringLiteral("/{}/star"), friendsSetStar);
    route("GET", QStringLiteral("/api/v1/blocks"), blocksList);
    route("POST", QStringLiteral("/api/v1/blocks"), blocksAdd);
    route("DELETE", QStringLiteral("/api/v1/blocks/{}"), blocksRemove);
}

} // namespace orvane
