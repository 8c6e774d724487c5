#pragma once

#include "core/records/chat_message.h"
#include "im/send/message_ops.h"
#include "imsdk/nim_message.h"

#include "team_sdk_fixture.h"

#include <optional>

namespace orvane::test {

// The stand-in IM service with "ov1" signed in on this client, and the message operations
// over it.
class MessageOpsTest : public TeamSdkTest
{
protected:
    MessageOpsTest();

    static QString p2p(const QString &peer);
    static QString team(const QString &teamId);

    // A text message from `from` stored by the service in `conversationId` (the sender's
    // own id), once this client holds it; answers this client's copy.
    NimMessage receive(const QString &from, const QString &conversationId, const QString &clientId,
                       const QString &text = QStringLiteral("hi"));
    // A text message this client sends; answers the stored copy.
    NimMessage sendOwn(const QString &conversationId, const QString &clientId,
                       const QString &text = QStringLiteral("hi"));
    // This client's copy in the conversation with the server id (or the client id).
    std::optional<NimMessage> localCopy(const NimMessage &message);

    // The message as the chat page shows it.
    static ChatMessage chatOf(const NimMessage &message);

    NimMessageOps ops{sdk, time};
};

} // namespace orvane::test
