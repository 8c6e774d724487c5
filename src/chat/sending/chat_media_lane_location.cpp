/*
 * Sends a location message: a pending bubble is staged, the product server's conversation id is
 * resolved, the location is posted, and the bubble then gives way to the stored message or is
 * marked failed. The client id stays in locationSends_ from before the first suspension until the
 * result is in, which is what turns away a second send of the same id.
 */
#include "chat/sending/chat_media_lane.h"

#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "core/records/message_body.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

#include <QPointer>

namespace orvane {
namespace {

const QString kLocationKind = QStringLiteral("location");

// The title is trimmed first, so " Park " gives "[位置] Park" and a blank title gives the tag alone.
QString locationBody(const ChatLocation &location)
{
    const QString title = location.title.trimmed();
    return title.isEmpty() ? QStringLiteral("[位置]") : QStringLiteral("[位置] ") + title;
}

} // namespace

QCoro::Task<void> ChatMediaLane::sendLocation(ChatLocation location, QString clientId)
{
    // The retry of a send still under way starts nothing new.
    if (locationSends_.contains(clientId))
        co_return;
    QPointer<ChatMediaLane> self(this);
    const ChatSendContext context = context_;
    // The locator's accuracy mark stays on this device.
    location.accuracy.reset();
    ChatMessage pending = outgoingBase(context, clientId, kLocationKind);
    pending.body = locationBody(location);
    pending.location = location;
    locationSends_.insert(clientId);
    stage(pending);

    std::shared_ptr<CoreClient> client = context.client;
    const QString token = context.session.token;
    std::optional<ChatMessage> reply;
    // Held until after the try, so that success and failure both pass the check of self and clear
    // the id first.
    std::exception_ptr failure;
    try {
        // Inside the try, so a failed lookup marks the bubble failed just as a failed post does.
        auto resolve = chatLaneCoreConversation(context);
        const qint64 conversationId = co_await resolve;
        SendMessageOptions options;
        options.location = location;
        auto post = client->sendMessage(token, clientId, conversationId, kLocationKind, options);
        reply = co_await post;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared on both outcomes; an id left here would make a later retry return at once.
    locationSends_.remove(clientId);
    if (!reply) {
        markFailed(clientId);
        Q_EMIT notice(presentError(failure));
        co_return;
    }
    // Starts from the pending message, and a blank body, status or kind in the reply falls back to
    // a local value.
    ChatMessage done = pending;
    done.id = reply->id;
    done.serverMsgId = reply->serverMsgId;
    done.body = reply->body.isEmpty() ? pending.body : reply->body;
    done.sentAt = reply->sentAt;
    done.status = reply->status.isEmpty() ? QStringLiteral("sent") : reply->status;
    done.kind = reply->kind.isEmpty() ? kLocationKind : reply->kind;
    done.location = reply->location ? reply->location : std::optional<ChatLocation>(location);
    done.coreBacked = true;
    // Removed before delivered is emitted, so a slot that reads bubbles() does not find the
    // pending copy beside the new message.
    bubbles_.removeIf([&clientId](const SharedChatMessage &bubble) { return bubble->clientMsgId == clientId; });
    Q_EMIT delivered(done, QStringList{clientId});
    Q_EMIT changed();
}

} // namespace orvane
