/*
 * Serves a list of shared row pointers to a view and turns each new list into row signals. The
 * lookups and data() read rows_, which apply() alone changes. apply() names the rows of both lists
 * by identity, keeps old pointers for equal rows, removes what has left, then walks the new list
 * from the top, inserting, moving or replacing until rows_ matches it.
 */
#include "chat/rows/chat_row_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace orvane {
namespace {

// The first row with an identity keeps it and repeats get a counter, so rows a, a, b are named a,
// a#1, b. Repeats thus pair up between two lists by their order.
QStringList chatRowIdentitiesOf(const QList<SharedChatRow> &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    QHash<QString, int> seen;
    for (const SharedChatRow &row : rows) {
        const int n = seen[row->identity]++;
        ids.append(n == 0 ? row->identity : row->identity + QLatin1Char('#') + QString::number(n));
    }
    return ids;
}

} // namespace

ChatRowModel::ChatRowModel(QObject *parent) : QAbstractListModel(parent) {}

ChatRowModel::~ChatRowModel() = default;

int ChatRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ChatRowModel::data(const QModelIndex &index, int role) const
{
    // rowAt() checks the range and answers null outside it, so a stale index yields an empty
    // QVariant.
    const SharedChatRow row = rowAt(index.row());
    if (!index.isValid() || !row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->message ? row->message->body : row->text;
    case Qt::AccessibleTextRole:
        return row->accessibleText();
    case KeyRole:
        return row->key();
    case IdentityRole:
        return row->identity;
    default:
        return {};
    }
}

SharedChatRow ChatRowModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int ChatRowModel::rowOfKey(const QString &key) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->key() == key)
            return i;
    return -1;
}

int ChatRowModel::rowOfClientId(const QString &clientId) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->message && rows_[i]->message->clientMsgId == clientId)
            return i;
    return -1;
}

void ChatRowModel::apply(QList<SharedChatRow> next)
{
    const QStringList nextIds = chatRowIdentitiesOf(next);
    QStringList ids = chatRowIdentitiesOf(rows_);
    {
        // Equal rows keep the held pointer: the delegate's layout cache goes by it.
        QHash<QString, SharedChatRow> held;
        for (int i = 0; i < rows_.size(); ++i)
            held.insert(ids[i], rows_[i]);
        for (int i = 0; i < next.size(); ++i) {
            const SharedChatRow old = held.value(nextIds[i]);
            // Rows are compared by value here; after the swap the pointer comparisons below are
            // enough to tell whether a row changed.
            if (old && old != next[i] && *old == *next[i])
                next[i] = old;
        }
    }
    if (rows_ == next)
        return;
    // Filling an empty model is a single insert, with no diff to work out.
    if (rows_.isEmpty()) {
        if (next.isEmpty())
            return;
        beginInsertRows({}, 0, int(next.size()) - 1);
        rows_ = next;
        endInsertRows();
        return;
    }

    const QSet<QString> nextSet(nextIds.cbegin(), nextIds.cend());
    // Rows that left, in runs from the end so the earlier indexes stay valid.
    for (int end = int(ids.size()) - 1; end >= 0;) {
        if (nextSet.contains(ids[end])) {
            --end;
            continue;
        }
        int start = end;
        // Widens the run upwards over neighbours that also left, so they go in one removal.
        while (start > 0 && !nextSet.contains(ids[start - 1]))
            --start;
        beginRemoveRows({}, start, end);
        rows_.remove(start, end - start + 1);
        // ids must stay in step with rows_: the same index names the same row in both throughout
        // the diff.
        ids.remove(start, end - start + 1);
        endRemoveRows();
        end = start - 1;
    }

    // Taken after the removals, so each identity in it also occurs in the new list.
    const QSet<QString> heldSet(ids.cbegin(), ids.cend());
    for (int i = 0; i < next.size(); ++i) {
        if (i < ids.size() && ids[i] == nextIds[i]) {
            if (rows_[i] != next[i]) {
                rows_[i] = next[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        if (!heldSet.contains(nextIds[i])) {
            int count = 1;
            // Gathers neighbouring new rows into one insert, stopping at the first one that is
            // already held.
            while (i + count < next.size() && !heldSet.contains(nextIds[i + count]))
                ++count;
            beginInsertRows({}, i, i + count - 1);
            for (int k = 0; k < count; ++k) {
                rows_.insert(i + k, next[i + k]);
                ids.insert(i + k, nextIds[i + k]);
            }
            endInsertRows();
            i += count - 1;
            continue;
        }
        // Positions before i already match the new list, so the held row lies further down and
        // moves up. From a, b, c to c, a, b: c moves from 2 to 0, then a and b match.
        const int from = int(ids.indexOf(nextIds[i], i + 1));
        beginMoveRows({}, from, from, {}, i);
        rows_.move(from, i);
        ids.move(from, i);
        endMoveRows();
        // A row can move and change at once; the change is announced after the move, at its new
        // index.
        if (rows_[i] != next[i]) {
            rows_[i] = next[i];
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
}

} // namespace orvane

#include "moc_chat_row_model.cpp"
