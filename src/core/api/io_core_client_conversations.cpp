/*
 * Covers conversations and their messages: listing, opening, deleting, sending, marking read, read
 * receipts, unread counts and cloud search. Paths for one conversation grow from a shared helper,
 * and replies pass through parse functions that give typed records. Sending is the one call that
 * also hands its own input to the parser, to fill in what the reply may lack. The unread counts
 * fall back to 0 when the reply has no readable number.
 */
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

QString conversationPath(qint64 conversationId)
{
    return QStringLiteral("/api/v1/conversations/%1").arg(conversationId);
}

// The value is read wide and then narrowed by clampToInt, so a count too large for int is not
// simply cut off. A missing field gives 0, which callers cannot tell from a real zero.
int numberOr0(const Json &reply, const char *key) { return clampToInt(readNumber(reply, key).value_or(0)); }

} // namespace

QCoro::Task<QList<ConversationSummary>> IoCoreClient::listConversations(QString token)
{
    const Json reply = co_await json(request("GET", QStringLiteral("/api/v1/conversations"), token));
    co_return parseItems(reply, [](const Json &item) { return parseConversationSummary(item); });
}

QCoro::Task<ConversationSummary> IoCoreClient::openConversation(QString token, QString peerAccid)
{
    const Json body = {{"peer_accid", utf8(peerAccid)}};
    co_return parseConversationSummary(co_await json(request("POST", QStringLiteral("/api/v1/conversations"), token, body)));
}

QCoro::Task<void> IoCoreClient::deleteConversation(QString token, qint64 conversationId)
{
    co_await jsonAny(request("DELETE", conversationPath(conversationId), token));
}

QCoro::Task<MessagesPage> IoCoreClient::listMessages(QString token, qint64 conversationId, std::optional<qint64> beforeId,
                                                     std::optional<qint64> afterId, std::optional<int> limit)
{
    // Each option is tested for being set, not for its value, so a beforeId of 0 is still sent as
    // before_id=0. Nothing here stops before_id and after_id from going out together.
    TextPairs query;
    if (beforeId)
        query.append({QStringLiteral("before_id"), QString::number(*beforeId)});
    if (afterId)
        query.append({QStringLiteral("after_id"), QString::number(*afterId)});
    if (limit)
        query.append({QStringLiteral("limit"), QString::number(*limit)});
    const Json reply = co_await json(
        request("GET", conversationPath(conversationId) + QStringLiteral("/messages"), token, std::nullopt, query));
    MessagesPage page;
    page.items = parseItems(reply, [](const Json &item) { return parseChatMessage(item); });
    page.hasMore = readFlag(reply, "has_more");
    co_return page;
}

QCoro::Task<ChatMessage> IoCoreClient::sendMessage(QString token, QString clientMsgId, qint64 conversationId,
                                                   QString kind, SendMessageOptions options)
{
    // The braces fill the argument by position, so this order has to match the fields of the type
    // that buildSendMessageBody takes.
    Json body = buildSendMessageBody({clientMsgId, kind, options.delivered, options.serverMsgId, options.text,
                                      options.serverExtension, options.location, options.media});
    // The card is not among the values passed above, so it has to be added once the body exists.
    if (options.card)
        body["card"] = options.card->toJson();
    const Json reply =
        co_await json(request("POST", conversationPath(conversationId) + QStringLiteral("/messages"), token, body));
    // Chooses the body text given to the parser as a fallback. For kind "text" it is the text just
    // sent, so "hi" stays "hi" whatever the reply holds; for other kinds it is the reply's own
    // body, if that is a string, and otherwise empty.
    QString fallbackBody;
    if (kind == QStringLiteral("text"))
        fallbackBody = options.text.value_or(QString());
    else if (const Json *own = jsonMember(reply, "body"); own && own->is_string())
        fallbackBody = jsonText(*own);
    co_return parseChatMessage(reply, fallbackBody, clientMsgId);
}

// Returns the unread number the server reports after the update; nothing is counted locally.
QCoro::Task<int> IoCoreClient::markRead(QString token, qint64 conversationId, QString lastReadId)
{
    const Json body = {{"last_read_id", utf8(lastReadId)}};
    const Json reply =
        co_await json(request("POST", conversationPath(conversationId) + QStringLiteral("/read"), token, body));
    co_return numberOr0(reply, "unread");
}

QCoro::Task<MessageReadReceipt> IoCoreClient::getReadReceipt(QString token, qint64 conversationId, QString serverMsgId)
{
    // The message id is text, so it goes through pathId before joining the path; the conversation
    // id is a number and needs no such step.
    co_return parseMessageReadReceipt(co_await json(request(
        "GET", conversationPath(conversationId) + QStringLiteral("/messages/") + pathId(serverMsgId) + QStringLiteral("/reads"),
        token)));
}

QCoro::Task<int> IoCoreClient::unreadTotal(QString token)
{
    co_return numberOr0(co_await json(request("GET", QStringLiteral("/api/v1/unread"), token)), "total");
}

QCoro::Task<CloudMessageSearch> IoCoreClient::searchCloudMessages(QString token, int limit, QString q)
{
    Q_UNUSED(limit); // the search always asks for 50
    // The search text is passed as a query pair even when empty, so q is present in each search.
    const TextPairs query{{QStringLiteral("q"), q}, {QStringLiteral("limit"), QStringLiteral("50")}};
    co_return parseCloudMessageSearch(
        co_await json(request("GET", QStringLiteral("/api/v1/messages/search"), token, std::nullopt, query)));
}

} // namespace orvane
