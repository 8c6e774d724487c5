/*
 * Matches pins to the messages of a chat and turns pin data into display text. The functions keep
 * no state of their own and return new values, so they can be called in any order. Matching works
 * on two keys, a local id that counts when above 0 and a server id that counts when not blank.
 * chatItemsWithPinned builds on pinLookupRecords and locatePinnedMessage to avoid listing a
 * message twice.
 */
#include "chat/pins/chat_pins.h"

#include "chat/rows/chat_row_metrics.h"

#include <QDateTime>

namespace orvane {

// Keeps the order and length of the list, so an index found in the records is also the index in
// the messages.
QList<PinLookupRecord> pinLookupRecords(const ChatHistory &messages)
{
    QList<PinLookupRecord> records;
    records.reserve(messages.size());
    for (const SharedChatMessage &message : messages)
        records.append(PinLookupRecord{message->id, message->serverMsgId});
    return records;
}

std::optional<qsizetype> locatePinnedMessage(qint64 id, const QList<PinLookupRecord> &records,
                                             const std::optional<QString> &serverId)
{
    // An id of 0 or below is not looked up, so records that still carry the default id 0 cannot
    // match each other.
    if (id > 0) {
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records[i].id == id)
                return i;
        }
    }
    const QString wanted = serverId.value_or(QString()).trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString own = records[i].serverMsgId.value_or(QString()).trimmed();
        // A blank server id matches nothing; otherwise two messages without one would count as the
        // same.
        if (!own.isEmpty() && own == wanted)
            return i;
    }
    return std::nullopt;
}

std::optional<TeamPinnedItem> chatPinItemOf(const QList<TeamPinnedItem> &pins, const ChatMessage &message)
{
    // Here the id decides alone: if no pin has it, the server id is not tried.
    if (message.coreBacked && message.id > 0) {
        for (const TeamPinnedItem &pin : pins) {
            if (pin.messageId == message.id)
                return pin;
        }
        return std::nullopt;
    }
    const QString server = message.serverMsgId.value_or(QString()).trimmed();
    if (server.isEmpty())
        return std::nullopt;
    for (const TeamPinnedItem &pin : pins) {
        if (pin.message && pin.message->serverMsgId == server)
            return pin;
    }
    return std::nullopt;
}

QString chatPinPreview(const TeamPinnedItem &pin)
{
    const QString text = pin.message ? pin.message->text.trimmed() : QString();
    return text.isEmpty() ? QStringLiteral("原消息不可用") : text;
}

QString chatPinKindLabel(const QString &kind)
{
    static const QList<std::pair<QLatin1String, QString>> labels{
        {QLatin1String("text"), QStringLiteral("文本")},     {QLatin1String("image"), QStringLiteral("图片")},
        {QLatin1String("file"), QStringLiteral("文件")},     {QLatin1String("audio"), QStringLiteral("语音")},
        {QLatin1String("video"), QStringLiteral("视频")},    {QLatin1String("location"), QStringLiteral("位置")},
        {QLatin1String("card"), QStringLiteral("名片")},     {QLatin1String("notice"), QStringLiteral("通知")},
    };
    if (kind.isEmpty())
        return QStringLiteral("消息");
    for (const auto &[word, label] : labels) {
        if (kind == word)
            return label;
    }
    return kind;
}

QString chatPinWhenLabel(Instant at)
{
    // The instant is in microseconds, so dividing by 1000 gives the milliseconds Qt expects.
    const QDate day = QDateTime::fromMSecsSinceEpoch(at / 1000).toLocalTime().date();
    return QStringLiteral("%1-%2-%3 %4")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(chatClockLabel(at));
}

bool chatCanPinMessages(bool isTeam, bool teamWriteBlocked, const QString &ownerAccid, const QString &ownAccid)
{
    // The check for an empty owner matters because an unknown owner and an unknown own account
    // would otherwise compare equal and grant the right.
    return isTeam && !teamWriteBlocked && !ownerAccid.isEmpty() && ownerAccid == ownAccid;
}

ChatHistory chatItemsWithPinned(const ChatHistory &messages, const SharedChatMessage &fetched)
{
    // Tests whether an index was found, not its value, so a match at index 0 counts as listed.
    if (locatePinnedMessage(fetched->id, pinLookupRecords(messages), fetched->serverMsgId))
        return messages;
    ChatHistory items = messages;
    // Appended at the end first; the sort in the return puts it in its place.
    items.append(fetched);
    return chronologicalChatMessages(items);
}

} // namespace orvane
