/*
 * Gives each owner's IM conversations a numeric id for the routes and implements listing, opening
 * and deleting them. The conversation_ids table maps an owner and an IM conversation id to that
 * number: convIdFor writes it when a conversation is listed or opened, and convFind reads it for
 * routes that carry an id. Conversations themselves live in the IM service, so a row may exist
 * without one. The table has to be ensured before any handler runs.
 */
#include "devserver/server/routes_conversations_rows.h"

#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_request.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_friends_store.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_team.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_service/service_teams.h"

namespace orvane {

// The unique pair is what lets convIdFor insert blindly. AUTOINCREMENT keeps SQLite from giving
// the number of a removed row to another conversation.
void convEnsureTables(DevDatabase &db)
{
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS conversation_ids (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "owner TEXT NOT NULL, im_id TEXT NOT NULL, UNIQUE (owner, im_id))"));
}

// Inserts if needed, then reads, so repeated calls for the same pair return the same number. The
// fallback 0 is never a usable id, since devPositiveId refuses it.
qint64 convIdFor(DevContext &context, const QString &owner, const QString &imId)
{
    context.db.run(QStringLiteral("INSERT OR IGNORE INTO conversation_ids (owner, im_id) VALUES (?, ?)"), {owner, imId});
    return context.db
        .scalar(QStringLiteral("SELECT id FROM conversation_ids WHERE owner = ? AND im_id = ?"), {owner, imId})
        .value_or(QVariant(0))
        .toLongLong();
}

std::optional<ConvRow> convFind(DevContext &context, const QString &owner, const QString &idText)
{
    const auto id = devPositiveId(idText);
    if (!id)
        return std::nullopt;
    // The owner is part of the query, so another account's id looks just like one that does not
    // exist.
    const auto imId = context.db.scalar(
        QStringLiteral("SELECT im_id FROM conversation_ids WHERE id = ? AND owner = ?"), {*id, owner});
    if (!imId)
        return std::nullopt;
    const auto parts = splitNimConversationId(imId->toString());
    // The IM id names its owner as well; a row whose two owners disagree is treated as not found.
    if (!parts || parts->ownerId != owner)
        return std::nullopt;
    return ConvRow{*id, imId->toString(), parts->type, parts->targetId};
}

DevReply convNotFound()
{
    return DevReply::fail(404, 404, QStringLiteral("会话不存在"));
}

// Builds the list entry of one conversation as its owner sees it: the peer, the last visible
// message, the unread count passed in and the mute setting.
Json convRowJson(DevContext &context, const QString &owner, const ConvRow &row, int unread)
{
    // Everything that is not one-to-one is presented as a team.
    const bool team = row.type != NimConversationType::P2p;
    Json out = Json::object();
    out["id"] = row.id;
    out["conv_type"] = team ? "team" : "p2p";
    Json peer = Json::object();
    if (team) {
        peer["team_id"] = utf8(row.target);
        const auto info = context.im->teams().team(row.target);
        peer["name"] = utf8(info ? info->name : QString());
        peer["member_count"] = info ? info->memberCount : 0;
        // A team the service does not know reads as "normal" with an empty name and no members;
        // "deleted" needs a known team that is no longer valid.
        peer["status"] = info && !info->isValidTeam ? "deleted" : "normal";
        if (info && info->avatar)
            peer["avatar_url"] = utf8(*info->avatar);
    } else {
        peer = devPersonJson(context, row.target);
    }
    out["peer"] = peer;
    const QString key = ServiceMessages::keyOf(owner, row.type, row.target);
    // Null when the owner has no message to show, for instance in a newly opened conversation;
    // "last" is then left out.
    if (const StoredMessage *last = context.im->messages().lastFor(owner, key)) {
        const Json message = devMessageJson(context, context.im->messages().viewFor(*last, owner));
        Json lastJson = Json::object();
        // A recalled message's text is gone for everyone: the row says only that it was recalled.
        lastJson["body"] = last->revoked ? Json("已撤回") : message["body"];
        // The values come from the owner's view of the message, so the row and the message routes
        // agree on time and sender.
        lastJson["at"] = message["sent_at"];
        lastJson["sender_accid"] = message["sender_accid"];
        if (message.contains("sender_nickname"))
            lastJson["sender_nickname"] = message["sender_nickname"];
        lastJson["server_msg_id"] = message["server_msg_id"];
        out["last"] = lastJson;
    }
    out["unread"] = unread;
    out["muted"] = team ? context.im->settings().teamMuted(owner, row.target)
                        : context.im->settings().p2pMuted(owner, row.target);
    return out;
}

DevReply convList(DevContext &context, DevRequest &request)
{
    // Listing can write, because convIdFor adds a row for a conversation seen for the first time.
    // One transaction covers all of these inserts.
    DevDatabase::Transaction transaction(context.db);
    Json items = Json::array();
    for (const NimConversation &conversation : context.im->conversations().list(request.account)) {
        const auto parts = splitNimConversationId(conversation.conversationId);
        // Skipped before convIdFor is called, so an unreadable or unknown conversation gets no
        // number.
        if (!parts || parts->type == NimConversationType::Unknown)
            continue;
        const ConvRow row{convIdFor(context, request.account, conversation.conversationId),
                          conversation.conversationId, parts->type, parts->targetId};
        items.push_back(convRowJson(context, request.account, row, conversation.unreadCount));
    }
    transaction.commit();
    Json data = Json::object();
    data["items"] = items;
    return DevReply::ok(data);
}

// Opens a one-to-one conversation, or returns the existing one, and replies with the same JSON as
// a list entry. Shape, self, existence and friendship are checked in that order before anything is
// written.
DevReply convOpen(DevContext &context, DevRequest &request)
{
    if (!request.body.is_object() || !request.has("peer_accid") || !request.body.at("peer_accid").is_string())
        return devBadInput();
    const QString peer = request.text("peer_accid").trimmed();
    if (peer.isEmpty())
        return devBadInput();
    if (peer == request.account)
        return devBadInput(QStringLiteral("不能和自己会话"));
    if (!context.accounts.byAccid(peer))
        return DevReply::fail(404, 404, QStringLiteral("用户不存在"));
    const QString imId = joinNimConversationId(request.account, NimConversationType::P2p, peer);
    // The same rule as the IM service's create and send: only friends open a conversation, also
    // one that exists from before. Its history stays readable through the message routes.
    const NimStatus allowed = context.im->rules().mayMessage(request.account, peer, nullptr);
    // The rule's own code becomes the HTTP status, and its text reaches the user.
    if (!allowed.ok())
        return DevReply::fail(allowed.code, allowed.code, allowed.desc.value_or(QString()));
    // The number and the IM conversation are created together: the database transaction is opened
    // first and committed last, around the service's batch. A failed create returns before either
    // commit.
    DevDatabase::Transaction transaction(context.db);
    auto batch = context.im->transaction();
    // Opening a conversation the peer started (or this account opened before) answers it.
    std::optional<NimConversation> conversation = context.im->conversations().get(request.account, imId);
    // An existing conversation is reused, so opening twice gives the same id and keeps its unread
    // count.
    if (!conversation) {
        const auto created = context.im->conversations().create(request.account, imId);
        if (!created.ok())
            return DevReply::fail(503, 503, QStringLiteral("会话服务暂不可用"));
        conversation = created.data;
    }
    batch.commit();
    const ConvRow row{convIdFor(context, request.account, imId), imId, NimConversationType::P2p, peer};
    transaction.commit();
    return DevReply::ok(convRowJson(context, request.account, row, conversation ? conversation->unreadCount : 0));
}

// Removes the conversation from the IM service but leaves its conversation_ids row. Opening it
// again therefore yields the same id, and the message routes can still resolve that id in between.
DevReply convDelete(DevContext &context, DevRequest &request)
{
    const auto row = convFind(context, request.account, request.args.value(0));
    // The row alone is not enough, as it outlives the conversation: a second delete finds the row
    // but no conversation and gets 404.
    if (!row || !context.im->conversations().get(request.account, row->imId))
        return convNotFound();
    auto batch = context.im->transaction();
    const auto removed = context.im->conversations().remove(request.account, QString(), row->imId, false);
    if (!removed.ok())
        return convNotFound();
    batch.commit();
    return DevReply::ok();
}

} // namespace orvane
