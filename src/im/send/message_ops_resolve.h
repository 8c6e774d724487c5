#pragma once

#include "imsdk/nim_message.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class NimSdk;
struct ChatMessage;

// Whether a copy found by client id is the message meant: it must lie in the conversation
// (none given: nothing can be confirmed) and carry the message's server id when both have one.
bool nimCopyBelongsTo(const NimMessage &copy, const QString &conversationId, const ChatMessage &message);

// NimMessageOps::resolveNimMessage over the SDK; none once the SDK has begun to close.
QCoro::Task<std::optional<NimMessage>> resolveNimMessageIn(NimSdk *sdk, QString conversationId, ChatMessage message,
                                                           int conversationType);

// An operation runs on after its caller and may outlive the SDK (a window closes, the
// program ends): before reaching the SDK again after an await it checks the lifetime token
// it took at its start, failing with NimSdkException(kCancelled) as the SDK's own calls do.
void ensureNimSdkLive(const std::weak_ptr<const void> &life);

} // namespace orvane
