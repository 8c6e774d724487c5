/*
 * Pure helpers behind picking several messages: what can be picked, in which order the pick is
 * handled, and what copying, saving or a finished batch yields as text. A pick is a set of keys
 * from chatSelectKey, which chatPickedInOrder turns back into messages. mergedFavoriteMessage
 * combines the text and id helpers into a single record.
 */
#include "chat/select/chat_multi_select.h"

#include "chat/rows/chat_message_kind.h"
#include "chat/rows/chat_row_metrics.h"

#include <QStringList>
#include <algorithm>
#include <numeric>

namespace orvane {

// The prefixes keep the fallback ids apart: with no client id, server id " 77 " gives "s:77", and
// a message with neither and id 5 gives "id:5". Changing the form breaks the match with keys
// already held.
QString chatSelectKey(const ChatMessage &message)
{
    if (!message.clientMsgId.isEmpty())
        return message.clientMsgId;
    const QString server = message.serverMsgId.value_or(QString()).trimmed();
    if (!server.isEmpty())
        return QStringLiteral("s:") + server;
    return QStringLiteral("id:") + QString::number(message.id);
}

bool chatSelectable(const ChatMessage &message)
{
    if (message.recalled || message.status == QLatin1String("recalled") || message.kind == QLatin1String("tip"))
        return false;
    const ChatBodyKind kind = chatBodyKindOf(message);
    return kind != ChatBodyKind::notice && kind != ChatBodyKind::recalled;
}

// Sorts list positions rather than messages. With times 30, 10, 10 all picked, the positions
// become 1, 2, 0. Keys that match no listed message are ignored.
ChatHistory chatPickedInOrder(const ChatHistory &messages, const QSet<QString> &keys)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (keys.contains(chatSelectKey(*messages[i])))
            order.append(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&messages](qsizetype a, qsizetype b) { return messages[a]->sentAt < messages[b]->sentAt; });
    ChatHistory picked;
    picked.reserve(order.size());
    for (qsizetype i : order)
        picked.append(messages[i]);
    return picked;
}

std::optional<QString> chatBatchCopyText(const ChatHistory &picked)
{
    QStringList lines;
    for (const SharedChatMessage &message : picked) {
        if (message->kind == QLatin1String("text") && !chatIsRecalled(*message))
            lines.append(message->body);
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

// The order of the tests matters: an image gives its label even when it has a body, while audio,
// video and files show their body if it is not blank. A blank text gives an empty piece.
QString favoritePiece(const ChatMessage &message)
{
    if (message.kind == QLatin1String("image"))
        return QStringLiteral("[图片]");
    const QString body = message.body.trimmed();
    if (message.kind == QLatin1String("text") || !body.isEmpty())
        return body;
    if (message.kind == QLatin1String("audio"))
        return QStringLiteral("[语音]");
    if (message.kind == QLatin1String("video"))
        return QStringLiteral("[视频]");
    if (message.kind == QLatin1String("file"))
        return QStringLiteral("[文件]");
    return QStringLiteral("[消息]");
}

QString mergedFavoriteText(const ChatHistory &messages, const std::function<QString(const ChatMessage &)> &label)
{
    QStringList lines;
    int n = 0;
    for (const SharedChatMessage &message : messages) {
        QString name = label ? label(*message).trimmed() : QString();
        if (name.isEmpty())
            name = message->senderNickname.value_or(QString()).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("用户");
        // The three strings go into one arg call, which replaces their places in a single pass.
        // Chained calls would also replace a "%3" that happens to stand in a name.
        lines.append(QStringLiteral("[%1] %2 %3 %4")
                         .arg(++n)
                         .arg(name, chatClockLabel(message->sentAt), favoritePiece(*message)));
    }
    return lines.join(QLatin1Char('\n'));
}

// Each UTF-16 unit is mixed in whole and unsigned overflow wraps by design. The constants and the
// fallback to the local id decide the result, so changing them gives the same pick a different id.
QString mergedFavoriteClientId(const ChatHistory &messages)
{
    quint32 hash = 2166136261u;
    for (const SharedChatMessage &message : messages) {
        const QString part = message->clientMsgId.isEmpty() ? QString::number(message->id) : message->clientMsgId;
        for (const QChar unit : part) {
            hash = (hash ^ unit.unicode()) * 16777619u;
            hash &= 0x7FFFFFFFu;
        }
    }
    return QStringLiteral("b") + QString::number(hash);
}

// Reads the first message without a check. Fields not set here stay as ChatMessage initialises
// them and are not copied from the first message.
ChatMessage mergedFavoriteMessage(const ChatHistory &messages, const std::function<QString(const ChatMessage &)> &label)
{
    const ChatMessage &first = *messages.front();
    ChatMessage merged;
    merged.id = first.id;
    merged.senderAccid = first.senderAccid;
    merged.receiverAccid = first.receiverAccid;
    merged.senderNickname = first.senderNickname;
    merged.sentAt = first.sentAt;
    merged.clientMsgId = mergedFavoriteClientId(messages);
    merged.body = mergedFavoriteText(messages, label);
    merged.status = QStringLiteral("sent");
    merged.kind = QStringLiteral("text");
    merged.coreBacked = true;
    return merged;
}

// Compares counts, not keys, so pickedCount should cover selectable listed messages only. With
// five listed and three selectable, a count of 3 is enough.
bool chatAllSelected(const ChatHistory &messages, int pickedCount)
{
    const auto selectable =
        std::count_if(messages.begin(), messages.end(), [](const SharedChatMessage &m) { return chatSelectable(*m); });
    return selectable > 0 && pickedCount >= selectable;
}

QString chatBatchForwardSummary(int sent, int failed)
{
    if (failed == 0)
        return QStringLiteral("已转发");
    return QStringLiteral("已转发 %1 条，%2 条没发出去").arg(sent).arg(failed);
}

QString chatBatchDeleteSummary(int deleted, int failed)
{
    if (failed == 0)
        return QStringLiteral("已删除");
    return QStringLiteral("已删除 %1 条，%2 条没删掉").arg(deleted).arg(failed);
}

QString chatBatchRecallSummary(int recalled, int failed, const QString &firstFailure)
{
    if (failed == 0)
        return QStringLiteral("已撤回");
    // The failure text is filled in last, so a "%1" inside it is not taken for a place to fill.
    return QStringLiteral("已撤回 %1 条，%2 条没撤回：%3").arg(recalled).arg(failed).arg(firstFailure);
}

} // namespace orvane
