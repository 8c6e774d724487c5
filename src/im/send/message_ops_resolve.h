#pragma once

#include "imsdk/nim_message.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane {

class NimSdk;
struct ChatMessage;

// Whether a copy found by client id is the message meant: it must lie in the conversation
// (none given: nothing can be confirmed) and carry the message's server id when both have one.
bool nimCopyBelongsTo(const NimMessage &copy, const QString &conversationId, const ChatMessage &message);

// NimMessageOps::resolveNimMessage over an SDK that outlives the call.
QCoro::Task<std::optional<NimMessage>> resolveNimMessageIn(NimSdk *sdk, QString conversationId, ChatMessage message,
                                                           int conversationType);

} // namespace orvane
