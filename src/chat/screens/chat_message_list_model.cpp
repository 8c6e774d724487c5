/*
 * Holds chat messages as a flat Qt list model and turns each new list into row signals for the
 * attached views. Old and new rows are matched by string keys, so a message replaced by another
 * object under the same key keeps its row. An update first removes the rows that left, then walks
 * the new list front to back, inserting, moving or replacing until both agree.
 */
#include "chat/screens/chat_message_list_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace orvane {
namespace {

// Keys made unique by their occurrence, so that two rows that look alike stay two rows.
QStringList chatRowKeysOf(const ChatHistory &rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (const SharedChatMessage &row : rows) {
        const QString key = chatRowKey(*row);
        // The first occurrence keeps the bare key and later ones get a number: "a", "a", "a"
        // become "a", "a#1", "a#2".
        const int n = seen[key]++;
        keys.append(n == 0 ? key : key + QLatin1Char('#') + QString::number(n));
    }
    return keys;
}

QString chatRowText(const ChatMessage &message)
{
    const QString who = message.senderNickname.value_or(message.senderAccid);
    QString text = who.isEmpty() ? message.body : who + QStringLiteral(": ") + message.body;
    if (message.status == QLatin1String("pending") || message.status == QLatin1String("failed"))
        text += QStringLiteral(" (") + message.status + QLatin1Char(')');
    return text;
}

} // namespace

QString chatRowKey(const ChatMessage &message)
{
    // The prefixes keep the fallbacks apart: server id 7 gives "s:7", local id 7 gives "id:7". A
    // message whose key changes between lists is removed and inserted anew.
    if (!message.clientMsgId.isEmpty())
        return message.clientMsgId;
    const QString serverId = message.serverMsgId.value_or(QString());
    if (!serverId.isEmpty())
        return QStringLiteral("s:") + serverId;
    return QStringLiteral("id:") + QString::number(message.id);
}

ChatMessageListModel::ChatMessageListModel(QObject *parent) : QAbstractListModel(parent) {}

ChatMessageListModel::~ChatMessageListModel() = default;

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    const SharedChatMessage message = messageAt(index.row());
    if (!index.isValid() || !message)
        return {};
    if (role == Qt::DisplayRole)
        return chatRowText(*message);
    if (role == Qt::AccessibleTextRole)
        return message->body;
    return {};
}

SharedChatMessage ChatMessageListModel::messageAt(int row) const
{
    if (row < 0 || row >= rows_.size())
        return nullptr;
    return rows_.at(row);
}

void ChatMessageListModel::apply(const ChatHistory &next)
{
    if (rows_ == next)
        return;
    // Once filled, a list that was emptied grows again through inserts, not a reset.
    if (!filled_ && rows_.isEmpty()) {
        beginResetModel();
        rows_ = next;
        filled_ = !next.isEmpty();
        endResetModel();
        return;
    }

    const QStringList nextKeys = chatRowKeysOf(next);
    const QSet<QString> nextSet(nextKeys.cbegin(), nextKeys.cend());
    QStringList keys = chatRowKeysOf(rows_);

    // Rows that left, in runs from the end so the earlier indexes stay valid.
    for (int end = int(keys.size()) - 1; end >= 0;) {
        // With a, b, c, d held and a, d next, d stays, then c and b leave as one run, rows 1 to 2.
        if (nextSet.contains(keys[end])) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !nextSet.contains(keys[start - 1]))
            --start;
        beginRemoveRows({}, start, end);
        rows_.remove(start, end - start + 1);
        keys.remove(start, end - start + 1);
        endRemoveRows();
        end = start - 1;
    }

    // Taken after the removals, so a key in it still has a row to reuse.
    QSet<QString> heldSet(keys.cbegin(), keys.cend());
    // Before each step the first i keys already equal the first i of nextKeys; rows_ and keys must
    // change together to keep it so.
    for (int i = 0; i < next.size(); ++i) {
        if (i < keys.size() && keys[i] == nextKeys[i]) {
            if (rows_[i] != next[i]) {
                rows_[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        if (!heldSet.contains(nextKeys[i])) {
            int count = 1;
            while (i + count < next.size() && !heldSet.contains(nextKeys[i + count]))
                ++count;
            beginInsertRows({}, i, i + count - 1);
            for (int k = 0; k < count; ++k) {
                rows_.insert(i + k, next[i + k]);
                keys.insert(i + k, nextKeys[i + k]);
            }
            endInsertRows();
            // The loop's own increment steps over the last inserted row.
            i += count - 1;
            continue;
        }
        // The key is unique and not in the settled front, so it lies after i: a, b, c becoming c,
        // a, b moves row 2 to 0.
        const int from = int(keys.indexOf(nextKeys[i], i + 1));
        beginMoveRows({}, from, from, {}, i);
        rows_.move(from, i);
        keys.move(from, i);
        endMoveRows();
        if (rows_[i] != next[i]) {
            rows_[i] = next[i];
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
    filled_ = true;
}

} // namespace orvane

#include "moc_chat_message_list_model.cpp"
