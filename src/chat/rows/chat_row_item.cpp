/*
 * Gives chat rows their key strings and spoken text, and puts the lines above the messages into
 * the list. A key is a prefix for the kind of row or control followed by keyId, and
 * ChatRowDelegate relies on that form to find a row again from the key of something inside it.
 * Prefixes must therefore end in a dash.
 */
#include "chat/rows/chat_row_item.h"

#include "chat/screens/chat_message_list_model.h"

#include <algorithm>

namespace orvane {

// Prefers the client message id and falls back to chatRowKey when it is empty. Rows without a
// message use their identity.
QString ChatRowItem::keyId() const
{
    if (!message)
        return identity;
    return message->clientMsgId.isEmpty() ? chatRowKey(*message) : message->clientMsgId;
}

QString ChatRowItem::key() const
{
    switch (type) {
    case Type::hint:
        return QStringLiteral("chatHistoryHintLine");
    case Type::loading:
        return QStringLiteral("chatLoadingOlder");
    case Type::recallNotice:
        // Drops the identity's first two characters: two characters followed by 42 become
        // "recall-slot-42".
        return QStringLiteral("recall-slot-") + identity.mid(2);
    case Type::message:
        break;
    }
    if (kind == ChatBodyKind::recalled)
        return QStringLiteral("chatRecall-") + keyId();
    // Notice rows must carry a message, because its kind tells a tip from a notice.
    if (kind == ChatBodyKind::notice)
        return (message->kind == QLatin1String("tip") ? QStringLiteral("chatTip-") : QStringLiteral("chatNotice-")) +
               keyId();
    return QStringLiteral("chatBubble-") + keyId();
}

QString ChatRowItem::accessibleText() const
{
    switch (type) {
    case Type::hint:
    case Type::recallNotice:
        return text;
    case Type::loading:
        return QStringLiteral("加载中");
    case Type::message:
        break;
    }
    if (kind == ChatBodyKind::recalled)
        return text;
    if (kind == ChatBodyKind::notice) {
        const QString body = message->body.trimmed();
        // A blank notice is still announced by a generic label, while a blank tip stays empty.
        return body.isEmpty() && message->kind != QLatin1String("tip") ? QStringLiteral("群通知") : body;
    }
    return chatBubbleSemanticsLabel(message->body, kind, mine, readLabel);
}

// The row is needed because retry differs between text and media, and avatar between own and peer.
// The bubble's prefix matches the one in ChatRowItem::key, so an ordinary bubble and its row share
// one key.
QString chatRowControlPrefix(ChatRowControl control, const ChatRowItem &row)
{
    switch (control) {
    case ChatRowControl::retry:
        if (row.kind == ChatBodyKind::text)
            return QStringLiteral("chatTextRetry-");
        return QStringLiteral("chatMediaRetry-");
    case ChatRowControl::statusRetry:
        return QStringLiteral("chatStatusFailed-");
    case ChatRowControl::cancel:
        return QStringLiteral("chatUploadCancel-");
    case ChatRowControl::openCard:
        return QStringLiteral("chatRichCard-");
    case ChatRowControl::cardProfile:
        return QStringLiteral("chatCardProfile-");
    case ChatRowControl::sender:
        return QStringLiteral("chatSender-");
    case ChatRowControl::avatar:
        return row.mine ? QStringLiteral("chatAvatarMine-") : QStringLiteral("chatAvatarPeer-");
    case ChatRowControl::quote:
        return QStringLiteral("chatQuoteBlock-");
    case ChatRowControl::bubble:
        return QStringLiteral("chatBubble-");
    case ChatRowControl::selectBox:
        return QStringLiteral("chatSelectBox-");
    case ChatRowControl::select:
        return QStringLiteral("chatSelect-");
    case ChatRowControl::saveAs:
        return QStringLiteral("chatFileSave-");
    case ChatRowControl::media:
    case ChatRowControl::none:
        break;
    }
    return {};
}

QString chatRowControlKey(ChatRowControl control, const ChatRowItem &row)
{
    const QString prefix = chatRowControlPrefix(control, row);
    // A control without a prefix gets an empty key, not a bare id that could be taken for one.
    return prefix.isEmpty() ? QString() : prefix + row.keyId();
}

// Puts the hint first, then the loading line, then the given rows. The hint waits until there is
// nothing more to load. Both lines are new objects on each call, so the delegate, which compares
// rows by pointer, lays them out again.
QList<SharedChatRow> chatListRows(const QString &hint, bool hasMore, bool loadingOlder, QList<SharedChatRow> slots)
{
    QList<SharedChatRow> top;
    if (!hint.isEmpty() && !hasMore) {
        ChatRowItem line;
        line.type = ChatRowItem::Type::hint;
        line.identity = QStringLiteral("hint");
        line.text = hint;
        top.append(std::make_shared<const ChatRowItem>(std::move(line)));
    }
    if (loadingOlder) {
        ChatRowItem loading;
        loading.type = ChatRowItem::Type::loading;
        loading.identity = QStringLiteral("loading");
        top.append(std::make_shared<const ChatRowItem>(std::move(loading)));
    }
    return top + slots;
}

// False for an empty list and for one that holds only the hint or loading line; null entries are
// skipped.
bool chatRowsHoldSlots(const QList<SharedChatRow> &rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const SharedChatRow &row) {
        return row && (row->type == ChatRowItem::Type::message || row->type == ChatRowItem::Type::recallNotice);
    });
}

} // namespace orvane
