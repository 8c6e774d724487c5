#pragma once

#include "core/records/chat_message.h"
#include "core/records/conversation_summary.h"
#include "core/base/json.h"
#include "im/send/message_merge.h"
#include "phrases/common_phrase.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

inline const QString kDskChildSnapshot = QStringLiteral("dsk.chat.snapshot");
inline const QString kDskChildSend = QStringLiteral("dsk.chat.send");
inline const QString kDskChildFocus = QStringLiteral("dsk.chat.focus");
inline const QString kDskChildClose = QStringLiteral("dsk.chat.close");
// The composer's common phrases: the list, one picture's bytes, and a picture sent into the
// conversation (the child has no road of its own for pictures).
inline const QString kDskChildPhrases = QStringLiteral("dsk.chat.phrases");
inline const QString kDskChildPhraseImage = QStringLiteral("dsk.chat.phraseImage");
inline const QString kDskChildSendImage = QStringLiteral("dsk.chat.sendImage");

// Whether the main window answers the method for a child.
bool isDskChildRequest(const QString &method);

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

    // The own account's common phrases and a picture phrase's bytes (none when it is gone);
    // unset: the child's picker is refused.
    std::function<QCoro::Task<QList<CommonPhrase>>()> listPhrases;
    std::function<QCoro::Task<std::optional<QByteArray>>(CommonPhrase phrase)> phrasePicture;
    // Sends a picture (bytes, file name) into the row's conversation through the chat's
    // media road, compressed; the sent message. Fails with DskChildFailure to give its text.
    std::function<QCoro::Task<ChatMessage>(ConversationSummary row, QByteArray bytes, QString name)> sendImage;
};

// "ok": false with the text.
Json dskChildRefusal(const QString &error);

// The peer key after "chat:" in the arguments' "windowId"; none without one.
std::optional<QString> dskWindowPeerKey(const Json &arguments);

// The row as it stands when it has a server id, else as the main side can open it.
QCoro::Task<ConversationSummary> dskOpenableChildRow(ConversationSummary row, DskChildServeOps ops);

// Answers one child request (any method isDskChildRequest names); never fails.
QCoro::Task<Json> dskServeChild(QString method, Json arguments, DskChildServeOps ops);

} // namespace orvane
