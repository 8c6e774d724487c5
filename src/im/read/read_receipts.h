#pragma once

#include "core/records/read_receipt.h"
#include "im/send/message_merge.h"

#include <QString>
#include <optional>

namespace orvane {

inline const QString kReadLabel = QStringLiteral("已读");
inline const QString kUnreadLabel = QStringLiteral("未读");

// The id under which the product server is asked for a message's read receipt: the
// product-server id when it is trustworthy, else the server message id.
std::optional<QString> readQueryId(const ChatMessage &message);

inline constexpr int kMaxReceiptTargets = 8;

// Up to 8 of the own sent messages, newest first, whose receipts may still change.
ChatHistory ownUnreadReceiptTargets(const ChatHistory &messages, const QString &ownAccid);

// The message with the receipt merged in; counts and flags never go back.
ChatMessage applyMessageRead(const ChatMessage &message, const MessageReadReceipt &receipt);

// "已读", "未读" or none for an own sent message. A one-to-one message never shows "未读";
// a team message shows a label only where the team offers group read receipts.
std::optional<QString> readReceiptLabel(bool groupReadAvailable, bool isTeam, const ChatMessage &message,
                                        const QString &ownAccid, bool show);

} // namespace orvane
