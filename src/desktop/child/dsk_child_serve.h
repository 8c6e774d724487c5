#pragma once

#include "core/records/chat_message.h"
#include "core/records/conversation_summary.h"
#include "core/base/json.h"
#include "im/send/message_merge.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

inline const QString kDskChildSnapshot = QStringLiteral("dsk.chat.snapshot");
inline const QString kDskChildSend = QStringLiteral("dsk.chat.send");
inline const QString kDskChildFocus = QStringLiteral("dsk.chat.focus");
inline const QString kDskChildClose = QStringLiteral("dsk.chat.close");

// The longest text a child may send, in UTF-16 code units.
inline constexpr int kDskChildTextLimit = 5000;

// What the main side lends the serving of child requests: its rows and four operations.
struct DskChildServeOps
{
    QString ownAccid;
    // The first row whose desktop peer key equals the key.
    std::function<std::optional<ConversationSummary>(QString peerKey)> findRow;
    // The row made openable: a positive id when the product server opened it.
    std::function<QCoro::Task<ConversationSummary>(ConversationSummary row)> ensureRow;
    std::function<QCoro::Task<ChatHistory>(ConversationSummary row)> readHistory;
    std::function<QCoro::Task<ChatMessage>(ConversationSummary row, QString text, QString clientMsgId)> sendText;
    // Records a sent text as the row's latest activity.
    std::function<void(ConversationSummary row, QString text)> noteSent;
    // The chat screen's client message id generator; newClientMsgId when unset.
    std::function<QString()> newClientMsgId;
};

// "ok": false with the text.
Json dskChildRefusal(const QString &error);

// The peer key after "chat:" in the arguments' "windowId"; none without one.
std::optional<QString> dskWindowPeerKey(const Json &arguments);

// Answers one child request ("dsk.chat.snapshot" or "dsk.chat.send"); never fails.
QCoro::Task<Json> dskServeChild(QString method, Json arguments, DskChildServeOps ops);

} // namespace orvane
