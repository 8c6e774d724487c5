/*
 * Turns the conversation requests of a signed-in session into calls on the service's
 * conversations() and packs the results as wire answers. A handler checks first and acts last:
 * cloud conversations must be on, the params must have the right shape, and a conversation id sent
 * by the client must belong to call.account. Requests on a single conversation share
 * wireOwnConversationId for these checks, while the others do their own. The handlers keep no
 * state between calls, and wireConversationMethods binds them to their wire names and limits.
 */
#include "imsdk_service/wire_methods.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_conversations.h"

namespace orvane {

namespace {

// Every conversation method needs cloud conversations on and a conversation id of the
// session's own account.
WireAnswer wireCloudOff()
{
    return WireAnswer::failure(nimcode::kForbidden, QStringLiteral("cloud conversation is not enabled"));
}

WireAnswer wireForeignConversation() { return wireForbidden(QStringLiteral("conversation of another account")); }

// Reads "conversationId" and checks it; an answer when the call cannot go on.
std::optional<WireAnswer> wireOwnConversationId(const WireCall &call, QString &id)
{
    // Checked before the params, so while cloud conversations are off even a malformed request is
    // answered as forbidden and not as bad params.
    if (!call.service.cloudConversationsEnabled())
        return wireCloudOff();
    if (!wireNeed(call.params, "conversationId", id))
        return wireBadParams();
    if (!wireOwnsConversation(call.account, id))
        return wireForeignConversation();
    return std::nullopt;
}

WireAnswer wireConversationsPage(const WireCall &call)
{
    if (!call.service.cloudConversationsEnabled())
        return wireCloudOff();
    qint64 offset = 0;
    int limit = 0;
    if (!wireNeed(call.params, "offset", offset) || !wireNeed(call.params, "limit", limit) || offset < 0 || limit < 1)
        return wireBadParams();
    // The whole list is read anew for every page, so an offset counts from the start of the list
    // as it stands now, not as it stood for the page before.
    const QList<NimConversation> table = call.service.conversations().list(call.account);
    NimConversationPage page;
    // An offset at or past the end is no error: the page stays empty and is reported as finished.
    if (offset < table.size())
        page.conversationList = table.mid(offset, limit);
    // The next offset follows from what was handed over, not from the limit: with 120
    // conversations, offset 100 and limit 50, the page has 20 entries, its offset becomes 120 and
    // finished is true.
    page.offset = offset + page.conversationList.size();
    page.finished = page.offset >= table.size();
    return WireAnswer::success(toWire(page));
}

WireAnswer wireConversationsGet(const WireCall &call)
{
    QString id;
    if (auto refused = wireOwnConversationId(call, id))
        return *refused;
    const auto found = call.service.conversations().get(call.account, id);
    if (!found)
        return WireAnswer::failure(nimcode::kConversationNotFound, QStringLiteral("conversation not exist"));
    return WireAnswer::success(toWire(*found));
}

WireAnswer wireConversationsCreate(const WireCall &call)
{
    QString id;
    if (auto refused = wireOwnConversationId(call, id))
        return *refused;
    return wireAnswerOf(call.service.conversations().create(call.account, id));
}

WireAnswer wireConversationsDelete(const WireCall &call)
{
    QString id;
    // Stays false when the client leaves the member out, so the service sees true only if the
    // client asked for it.
    bool clearMessage = false;
    if (auto refused = wireOwnConversationId(call, id))
        return *refused;
    if (!wireMay(call.params, "clearMessage", clearMessage))
        return wireBadParams();
    return wireAnswerOf(call.service.conversations().remove(call.account, call.clientId, id, clearMessage));
}

WireAnswer wireConversationsStickTop(const WireCall &call)
{
    QString id;
    bool stickTop = false;
    if (auto refused = wireOwnConversationId(call, id))
        return *refused;
    if (!wireNeed(call.params, "stickTop", stickTop))
        return wireBadParams();
    return wireAnswerOf(call.service.conversations().stickTop(call.account, id, stickTop));
}

WireAnswer wireConversationsMarkRead(const WireCall &call)
{
    QString id;
    if (auto refused = wireOwnConversationId(call, id))
        return *refused;
    return wireAnswerOf(call.service.conversations().markRead(call.account, id));
}

WireAnswer wireConversationsClearUnread(const WireCall &call)
{
    if (!call.service.cloudConversationsEnabled())
        return wireCloudOff();
    QStringList ids;
    if (!wireNeed(call.params, "conversationIds", ids) || ids.isEmpty())
        return wireBadParams();
    // All ids are checked before the service is called, so one foreign id among many refuses the
    // whole request and no unread count is cleared.
    for (const QString &id : std::as_const(ids)) {
        if (!wireOwnsConversation(call.account, id))
            return wireForeignConversation();
    }
    return wireAnswerOf(call.service.conversations().clearUnread(call.account, ids));
}

WireAnswer wireConversationsTotalUnread(const WireCall &call)
{
    if (!call.service.cloudConversationsEnabled())
        return wireCloudOff();
    return WireAnswer::success(Json(call.service.conversations().totalUnread(call.account)));
}

} // namespace

// The session counts an entry's operation against the account's limit before it runs the handler,
// so a call that the handler then refuses has been counted too.
WireMethods wireConversationMethods()
{
    return {
        {"conversations.page", NimOp::CloudGetConversationList, wireConversationsPage},
        {"conversations.get", NimOp::CloudGetConversation, wireConversationsGet},
        {"conversations.create", NimOp::CloudCreateConversation, wireConversationsCreate},
        {"conversations.delete", NimOp::CloudDeleteConversation, wireConversationsDelete},
        {"conversations.stickTop", NimOp::CloudStickTopConversation, wireConversationsStickTop},
        {"conversations.markRead", NimOp::CloudMarkConversationRead, wireConversationsMarkRead},
        {"conversations.clearUnread", NimOp::CloudClearUnreadCountByIds, wireConversationsClearUnread},
        {"conversations.totalUnread", NimOp::CloudGetTotalUnreadCount, wireConversationsTotalUnread},
    };
}

} // namespace orvane
