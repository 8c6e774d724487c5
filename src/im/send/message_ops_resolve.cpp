/*
 * Finds the SDK's copy of a chat message, first by client id and then by a full reference. A
 * failure in either lookup, thrown or answered, counts as not found, so callers see just a copy or
 * none. The lifetime token is checked between the two lookups, because the SDK may close during
 * the first wait.
 */
#include "im/send/message_ops_resolve.h"

#include "core/records/chat_message.h"
#include "im/send/message_ops_rules.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

#include <QStringList>

namespace orvane {

bool nimCopyBelongsTo(const NimMessage &copy, const QString &conversationId, const ChatMessage &message)
{
    const QString conversation = conversationId.trimmed();
    if (conversation.isEmpty() || copy.conversationId.trimmed() != conversation)
        return false;
    const QString wanted = message.serverMsgId.value_or(QString()).trimmed();
    const QString found = copy.messageServerId.trimmed();
    // A missing id on either side does not reject the copy: wanted "7" accepts a found "" or "7",
    // but not "8".
    return wanted.isEmpty() || found.isEmpty() || wanted == found;
}

QCoro::Task<std::optional<NimMessage>> resolveNimMessageIn(NimSdk *sdk, QString conversationId, ChatMessage message,
                                                           int conversationType)
{
    const std::weak_ptr<const void> life = sdk->lifetime();
    const QString clientId = message.clientMsgId.trimmed();
    if (!clientId.isEmpty()) {
        try {
            QStringList ids;
            ids.append(clientId);
            const auto found = co_await sdk->messageService().getMessageListByIds(ids);
            if (found.ok() && found.data) {
                // The first copy that passes wins; when none does, the reference lookup below
                // still gets its turn.
                for (const NimMessage &copy : *found.data) {
                    if (nimCopyBelongsTo(copy, conversationId, message))
                        co_return copy;
                }
            }
        } catch (...) {
            // Any failure of this road leaves the reference lookup.
        }
    }
    // The handler above also swallows a failure caused by the SDK closing, so without this check
    // the next lookup could go through a dangling pointer.
    if (life.expired())
        co_return std::nullopt;
    if (!conversationId.isEmpty()) {
        try {
            QList<NimMessageRefer> refers;
            refers.append(nimMessageReferOf(conversationId, message, conversationType));
            // The reference already names the conversation, so the first answer is taken without
            // nimCopyBelongsTo.
            const auto found = co_await sdk->messageService().getMessageListByRefers(refers);
            if (found.ok() && found.data && !found.data->isEmpty())
                co_return found.data->first();
        } catch (...) {
            // Not found, as far as the caller is concerned.
        }
    }
    co_return std::nullopt;
}

void ensureNimSdkLive(const std::weak_ptr<const void> &life)
{
    if (life.expired())
        throw NimSdkException(nimcode::kCancelled, QStringLiteral("the client closed"));
}

} // namespace orvane
