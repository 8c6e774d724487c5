/*
 * Decides which own messages to ask read receipts for and under which id, how an answer merges
 * into the message and which label results. readQueryId is the shared gate: a message without a
 * usable id is never a target, and if its local id is not positive it gets no label either.
 */
#include "im/read/read_receipts.h"

#include "im/read/read_sync.h"

#include <algorithm>

namespace orvane {

std::optional<QString> readQueryId(const ChatMessage &message)
{
    const std::optional<QString> serverId = digitIdText(message.serverMsgId);
    if (!message.coreBacked || message.id <= 0)
        return serverId;
    const QString decimal = QString::number(message.id);
    // Example: id 1234567890123456800 beside server id 1234567890123456789 differs at equal
    // length, so the server id is asked; id 42 beside it would be used as it is.
    if (serverId && precisionDamagedId(decimal, *serverId))
        return serverId;
    if (const auto id = digitIdText(decimal))
        return id;
    return serverId;
}

ChatHistory ownUnreadReceiptTargets(const ChatHistory &messages, const QString &ownAccid)
{
    ChatHistory targets;
    // Walks from the end, where the newest message sits; messages filtered out do not use up the
    // limit.
    for (auto it = messages.crbegin(); it != messages.crend() && targets.size() < kMaxReceiptTargets; ++it) {
        const ChatMessage &m = **it;
        if (m.senderAccid == ownAccid && m.kind != QLatin1String("notice") && !m.recalled
            && m.status == QLatin1String("sent") && !m.allRead && readQueryId(m))
            targets.append(*it);
    }
    return targets;
}

ChatMessage applyMessageRead(const ChatMessage &message, const MessageReadReceipt &receipt)
{
    ChatMessage::Changes changes;
    changes.readAvailable = message.readAvailable || receipt.available;
    // A late receipt with 2 readers leaves a stored count of 3 at 3.
    changes.readCount = std::max(message.readCount, receipt.readCount);
    changes.readTotal = std::max(message.readTotal, receipt.total);
    changes.allRead = message.allRead || receipt.allRead;
    return message.copyWith(changes);
}

std::optional<QString> readReceiptLabel(bool groupReadAvailable, bool isTeam, const ChatMessage &message,
                                        const QString &ownAccid, bool show)
{
    // A text sent straight through the IM service keeps its local id -1 while the page is open;
    // its receipt is asked by its server id, so that id lets its label show as well.
    if (!show || message.senderAccid != ownAccid || message.recalled || message.status != QLatin1String("sent")
        || (message.id <= 0 && !readQueryId(message)))
        return std::nullopt;
    if (isTeam) {
        if (!groupReadAvailable)
            return std::nullopt;
        // One reader is enough for a team: 1 of 30 already gives kReadLabel, and allRead is not
        // consulted.
        return message.readCount < 1 ? kUnreadLabel : kReadLabel;
    }
    if (message.allRead)
        return kReadLabel;
    return std::nullopt;
}

} // namespace orvane
