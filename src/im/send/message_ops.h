#pragma once

#include "core/base/time_source.h"
#include "im/send/message_ops_rules.h"
#include "imsdk/nim_message.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane {

class NimSdk;
struct ChatMessage;

// The message actions of the chat page over the IM SDK: recall, revoke, delete, forward,
// edit and voice to text. Each finds the SDK's copy of the message first. Conversation type
// codes: 1 one to one, 2 team, 3 super team. The SDK outlives the object; an operation under
// way does not need the object itself.
//
// Recall and delete fail with CoreException, so that screens treat them like product-server
// failures; the others fail with a StateError carrying the user text.
class NimMessageOps
{
public:
    explicit NimMessageOps(NimSdk &sdk, const Clock &clock = systemClock());

    // The SDK's copy of `message`, or none; never fails. A copy found by client id counts only
    // when it belongs to this conversation (and has the message's server id when both have
    // one): client ids are chosen by senders and may collide across conversations. Otherwise
    // the copy is looked up by its reference within the conversation.
    QCoro::Task<std::optional<NimMessage>> resolveNimMessage(QString conversationId, ChatMessage message,
                                                             int conversationType);

    // Recalls a message of `myAccid` and answers the recalled copy. CoreException 403 when the
    // message (or its SDK copy) is another's, 409 past the service's 2-minute window, 0 when
    // the SDK has no copy or refuses otherwise. A failing SDK call passes on unchanged.
    QCoro::Task<ChatMessage> recallOwnMessage(QString conversationId, ChatMessage message, QString myAccid,
                                              int conversationType);
    // Revokes another member's message (a manager's or owner's action); refusals are answered,
    // not thrown. A failing SDK call passes on unchanged.
    QCoro::Task<RevokeOthersResult> revokeOthersMessage(QString conversationId, ChatMessage message,
                                                        int conversationType);
    // Deletes for this account; a message the service never stored (107335) is deleted
    // locally instead. Otherwise CoreException(code, "云信没有删掉这条消息（code）").
    QCoro::Task<void> deleteNimMessage(NimMessage nimMessage);
    // Sends a copy to another conversation, with direct send's rules for a send answered
    // "sendMessage returned null". StateError "云信没有生成转发消息" or "转发没有发出去".
    QCoro::Task<void> forwardNimMessage(NimMessage nimMessage, QString conversationId);

    // Replaces the text of a sent text message and answers the updated message.
    QCoro::Task<ChatMessage> modifyTextMessage(QString conversationId, ChatMessage message, QString newText,
                                               Instant now, int conversationType);

    // The recognised text of an audio message or a local recording, trimmed (may be empty).
    QCoro::Task<QString> voiceToTextOf(ChatMessage message);
    QCoro::Task<QString> voiceToTextFromLocalPath(qint64 durationMs, QString path);

private:
    NimSdk *sdk_;
    const Clock *clock_;
};

} // namespace orvane
