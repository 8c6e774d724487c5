/*
 * Serves the reading side of conversations: pages of messages, marking as read, read receipts, the
 * unread total and text search. Handlers for one conversation first resolve its id through
 * convFind, then walk the messages visible to the caller under the key that ServiceMessages
 * derives. No read state is stored here: a receipt is worked out from the reader's unread count,
 * which convMarkRead changes through the IM service. Messages are expected oldest first, which
 * both paging and receipts rely on.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_request.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_conversations_rows.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"

#include <algorithm>

namespace orvane {

namespace {

// Used by message pages and by search: no limit gives 50 entries, and a limit of 500 is cut to 200
// and not refused.
constexpr int kConvReadsPage = 50;
constexpr int kConvReadsPageMax = 200;

// An optional integer of the query: none when absent, false when malformed.
bool readsQueryId(const DevRequest &request, const QString &key, std::optional<qint64> &out)
{
    // Absence succeeds and leaves out untouched, so the caller tells "not given" from "malformed"
    // by the return value and not by the optional.
    if (!request.query.hasQueryItem(key))
        return true;
    out = devPositiveId(request.queryText(key));
    return out.has_value();
}

// "after_id" 0 is what a chat with no message yet polls with: everything is after it.
bool readsAfterId(const DevRequest &request, std::optional<qint64> &out)
{
    const QString key = QStringLiteral("after_id");
    // Caught before devPositiveId, which refuses zero. The comparison is on the exact text, so
    // "00" is still malformed.
    if (request.query.hasQueryItem(key) && request.queryText(key) == QLatin1String("0")) {
        out = 0;
        return true;
    }
    return readsQueryId(request, key, out);
}

// A server id that is not a number becomes 0.
qint64 readsIdOf(const NimMessage &message) { return message.messageServerId.toLongLong(); }

// Whether `reader` has read `message`: the reader's unread count covers the newest messages
// that others sent into the conversation, so everything before those is read.
bool readsHasRead(DevContext &context, const ConvRow &row, const QString &key, const QString &reader,
                  const NimMessage &message)
{
    // The reader's conversation is named from the reader's side: in a one-to-one chat its target
    // is the sender of the message, in a team it is the team.
    const QString readerConversation = joinNimConversationId(
        reader, row.type, row.type == NimConversationType::P2p ? message.senderId : row.target);
    const auto conversation = context.im->conversations().get(reader, readerConversation);
    // A reader without such a conversation has nothing unread, so every incoming message visible
    // to them counts as read.
    const int unread = conversation ? conversation->unreadCount : 0;
    QList<qint64> incoming;
    for (const NimMessage &seen : context.im->messages().visibleFor(reader, key)) {
        // The reader's own messages are left out because the unread count does not cover them;
        // counting them would shift the boundary.
        if (seen.senderId != reader)
            incoming.append(readsIdOf(seen));
    }
    const qsizetype index = incoming.indexOf(readsIdOf(message));
    // With five incoming messages and an unread count of 2, indexes 0 to 2 are read and 3 and 4
    // are not. An index of -1 means the message is not visible to the reader, which counts as
    // unread.
    return index >= 0 && index < incoming.size() - unread;
}

} // namespace

// Filters the visible messages by the id bounds, then cuts one page out of what is left. The whole
// visible history is walked for each request.
DevReply convMessages(DevContext &context, DevRequest &request)
{
    const auto row = convFind(context, request.account, request.args.value(0));
    if (!row)
        return convNotFound();
    std::optional<qint64> before;
    std::optional<qint64> after;
    std::optional<qint64> limit;
    if (!readsQueryId(request, QStringLiteral("before_id"), before)
        || !readsAfterId(request, after)
        || !readsQueryId(request, QStringLiteral("limit"), limit))
        return devBadInput();
    // The minimum is taken in 64 bits before narrowing, so a huge limit cannot overflow int. A
    // given limit is at least 1 by now.
    const int pageSize = int(std::min<qint64>(limit.value_or(kConvReadsPage), kConvReadsPageMax));
    QList<NimMessage> matching;
    const QString key = ServiceMessages::keyOf(request.account, row->type, row->target);
    for (const NimMessage &message : context.im->messages().visibleFor(request.account, key)) {
        const qint64 id = readsIdOf(message);
        // Both bounds are exclusive and may be combined: after 5 and before 10 leaves ids 6 to 9.
        if ((!before || id < *before) && (!after || id > *after))
            matching.append(message);
    }
    // Oldest first; a page after an id reads forward from it, every other page back from
    // the newest end.
    const bool hasMore = matching.size() > pageSize;
    // Of 120 matches and a page of 50, a request with after_id gets indexes 0 to 49 and any other
    // gets 70 to 119. has_more therefore means newer messages in the first case and older ones in
    // the second.
    if (hasMore)
        matching = after ? matching.mid(0, pageSize) : matching.mid(matching.size() - pageSize);
    Json items = Json::array();
    for (const NimMessage &message : matching)
        items.push_back(devMessageJson(context, message));
    Json data = Json::object();
    data["items"] = items;
    data["has_more"] = hasMore;
    return DevReply::ok(data);
}

DevReply convMarkRead(DevContext &context, DevRequest &request)
{
    const auto row = convFind(context, request.account, request.args.value(0));
    if (!row)
        return convNotFound();
    // Accepts the id as a string or as an integer and brings both to text, the form in which
    // messages keep it. Any other type leaves it empty and is refused.
    QString lastRead;
    if (request.has("last_read_id") && request.body.at("last_read_id").is_string())
        lastRead = request.text("last_read_id").trimmed();
    else if (request.has("last_read_id") && request.body.at("last_read_id").is_number_integer())
        lastRead = QString::number(request.integer("last_read_id"));
    if (lastRead.isEmpty())
        return devBadInput();
    const QString key = ServiceMessages::keyOf(request.account, row->type, row->target);
    const QList<NimMessage> messages = context.im->messages().visibleFor(request.account, key);
    // The id must belong to a message the caller can see in this conversation. It serves as a
    // check alone: markRead below is given the conversation, not the message.
    const bool known = std::any_of(messages.begin(), messages.end(),
                                   [&lastRead](const NimMessage &m) { return m.messageServerId == lastRead; });
    if (!known)
        return DevReply::fail(400, 400, QStringLiteral("消息不存在"));
    auto batch = context.im->transaction();
    // A row can still be found after its conversation was deleted; then there is nothing to mark,
    // and the reply says 0 unread.
    if (context.im->conversations().get(request.account, row->imId))
        context.im->conversations().markRead(request.account, row->imId);
    batch.commit();
    // Fetched again after the commit so that the reply carries the count as it stands after
    // marking.
    const auto conversation = context.im->conversations().get(request.account, row->imId);
    Json data = Json::object();
    data["unread"] = conversation ? conversation->unreadCount : 0;
    return DevReply::ok(data);
}

// Finds the message in the caller's view, then counts the others who have read it. To someone who
// did not send it, the reply says just that no receipt is available.
DevReply convReceipt(DevContext &context, DevRequest &request)
{
    const auto row = convFind(context, request.account, request.args.value(0));
    if (!row)
        return convNotFound();
    const QString serverId = request.args.value(1);
    const QString key = ServiceMessages::keyOf(request.account, row->type, row->target);
    std::optional<NimMessage> found;
    for (const NimMessage &message : context.im->messages().visibleFor(request.account, key)) {
        if (message.messageServerId == serverId)
            found = message;
    }
    if (!found)
        return DevReply::fail(404, 404, QStringLiteral("消息不存在"));
    Json data = Json::object();
    // Receipts are the sender's: nobody else learns who read a message.
    if (found->senderId != request.account) {
        data["available"] = false;
        return DevReply::ok(data);
    }
    QStringList readers;
    if (row->type == NimConversationType::P2p)
        readers = {row->target};
    else
        readers = context.im->teams().memberIds(row->target);
    // The sender is neither counted nor part of the total: in a team of five, total is 4.
    readers.removeAll(request.account);
    int count = 0;
    // Each reader costs a walk over that reader's visible messages, so the work grows with members
    // times history.
    for (const QString &reader : readers)
        count += readsHasRead(context, *row, key, reader, *found) ? 1 : 0;
    data["available"] = true;
    data["read_count"] = count;
    data["total"] = readers.size();
    // Without the empty test, a team whose sole member is the sender would report 0 of 0 as read
    // by all.
    data["all_read"] = !readers.isEmpty() && count == readers.size();
    return DevReply::ok(data);
}

DevReply convUnreadTotal(DevContext &context, DevRequest &request)
{
    Json data = Json::object();
    data["total"] = context.im->conversations().totalUnread(request.account);
    return DevReply::ok(data);
}

// A case-insensitive substring search over the text messages of the caller's listed conversations,
// in list order and stopping at the cap.
DevReply convSearch(DevContext &context, DevRequest &request)
{
    const QString q = request.queryText(QStringLiteral("q")).trimmed();
    if (q.isEmpty())
        return devBadInput(QStringLiteral("请输入搜索内容"));
    std::optional<qint64> limit;
    if (!readsQueryId(request, QStringLiteral("limit"), limit))
        return devBadInput();
    // One cap for the whole search, not one per conversation.
    const int cap = int(std::min<qint64>(limit.value_or(kConvReadsPage), kConvReadsPageMax));
    Json items = Json::array();
    for (const NimConversation &conversation : context.im->conversations().list(request.account)) {
        const auto parts = splitNimConversationId(conversation.conversationId);
        if (!parts)
            continue;
        const QString key = ServiceMessages::keyOf(request.account, parts->type, parts->targetId);
        for (const NimMessage &message : context.im->messages().visibleFor(request.account, key)) {
            // Leaves the inner loop only. The conversations that remain are still visited, but
            // each stops at its first message.
            if (items.size() >= size_t(cap))
                break;
            // As q is not empty, a message without text can never match, which is what makes
            // reading *message.text below valid.
            if (message.messageType != NimMessageType::Text
                || !message.text.value_or(QString()).contains(q, Qt::CaseInsensitive))
                continue;
            Json peer = Json::object();
            // The member name tells the client what the target is: accid for a person, team_id
            // otherwise.
            if (parts->type == NimConversationType::P2p)
                peer["accid"] = utf8(parts->targetId);
            else
                peer["team_id"] = utf8(parts->targetId);
            Json hit = Json::object();
            hit["message_server_id"] = readsIdOf(message);
            hit["conversation_type"] = int(parts->type);
            hit["peer"] = peer;
            hit["sender_accid"] = utf8(message.senderId);
            hit["sent_at"] = utf8(devIsoTime(message.createTime));
            hit["text"] = utf8(*message.text);
            items.push_back(hit);
        }
    }
    Json data = Json::object();
    data["available"] = true;
    data["items"] = items;
    return DevReply::ok(data);
}

} // namespace orvane
