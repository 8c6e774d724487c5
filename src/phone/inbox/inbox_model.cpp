/*
 * Serves the conversation rows to Qt views and turns each new list into small model changes.
 * setRows first tries an in-place update, for the same ids in the same order. Otherwise it
 * removes, moves and inserts single rows, and it resets the model only when the new list repeats
 * an id. Rows are shared pointers, so data() can hand one out without copying the conversation.
 */
#include "phone/inbox/inbox_model.h"

#include "contacts/official_cs_identity.h"
#include "phone/inbox/conversation_tile.h"

#include <QHash>
#include <QSet>

namespace orvane {

InboxListModel::InboxListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Official identities can change what a tile shows, so a new revision refreshes all rows. An
    // empty list is skipped because it has no valid first or last index.
    connect(&OfficialCsIdentity::instance(), &OfficialCsIdentity::revisionChanged, this, [this] {
        if (!rows_.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
    });
}

int InboxListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant InboxListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ConversationRow &row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return conversationTileTitle(*row, selfAccid_);
    case Qt::AccessibleTextRole: return conversationTileSpoken(*row, selfAccid_);
    case IdRole: return row->id;
    case RowRole: return QVariant::fromValue(row);
    default: return {};
    }
}

void InboxListModel::setSelfAccid(const QString &accid)
{
    if (accid == selfAccid_)
        return;
    selfAccid_ = accid;
    // Names just the two text roles, the ones computed from the account id.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

ConversationRow InboxListModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int InboxListModel::rowOf(qint64 id) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->id == id)
            return int(i);
    }
    return -1;
}

void InboxListModel::setRows(ConversationRows next)
{
    // The pointer test comes first and spares the field comparison for rows carried over
    // unchanged.
    const auto same = [](const ConversationRow &a, const ConversationRow &b) { return a == b || *a == *b; };
    // The common case: the same ids in the same order, a few rows changed or none.
    if (next.size() == rows_.size()) {
        bool sameOrder = true;
        for (qsizetype i = 0; i < next.size() && sameOrder; ++i)
            sameOrder = next.at(i)->id == rows_.at(i)->id;
        if (sameOrder) {
            qsizetype from = -1;
            // Runs one step past the end so that a run reaching the last row is closed too. With
            // five rows where 1, 2 and 4 differ, i = 3 reports 1 to 2 and i = 5 reports 4.
            for (qsizetype i = 0; i <= next.size(); ++i) {
                const bool differs = i < next.size() && !same(rows_.at(i), next.at(i));
                if (differs) {
                    rows_[i] = next.at(i);
                    if (from < 0)
                        from = i;
                } else {
                    // Equal content still takes over the new pointer, without a signal, so later
                    // pointer comparisons match.
                    if (i < next.size())
                        rows_[i] = next.at(i);
                    if (from >= 0) {
                        Q_EMIT dataChanged(index(int(from)), index(int(i - 1)));
                        from = -1;
                    }
                }
            }
            return;
        }
    }

    QSet<qint64> wanted;
    wanted.reserve(next.size());
    for (const ConversationRow &row : next)
        wanted.insert(row->id);
    // A set smaller than the list means a repeated id, which the walk below cannot place: ids 7,
    // 9, 7 give a set of two for three rows.
    if (wanted.size() != next.size()) {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        return;
    }
    // 1. Rows whose id is gone leave, in runs from the bottom up.
    for (qsizetype end = rows_.size(); end > 0;) {
        if (wanted.contains(rows_.at(end - 1)->id)) {
            --end;
            continue;
        }
        // Widens the run upwards. With rows A B C D and only A and D wanted, indexes 1 to 2 go in
        // one removal. Working from the bottom leaves the indexes above untouched.
        qsizetype first = end - 1;
        while (first > 0 && !wanted.contains(rows_.at(first - 1)->id))
            --first;
        beginRemoveRows({}, int(first), int(end - 1));
        rows_.remove(first, end - first);
        endRemoveRows();
        end = first;
    }
    // 2. Walk the wanted order: a row in place may change, a row further down moves up, a new
    // id is inserted. Rows below the walk are the kept ones not placed yet.
    QSet<qint64> shown;
    shown.reserve(rows_.size());
    for (const ConversationRow &row : std::as_const(rows_))
        shown.insert(row->id);
    qsizetype changedFrom = -1;
    qsizetype changedTo = -1;
    const auto flush = [&] {
        if (changedFrom < 0)
            return;
        Q_EMIT dataChanged(index(int(changedFrom)), index(int(changedTo)));
        changedFrom = changedTo = -1;
    };
    for (qsizetype i = 0; i < next.size(); ++i) {
        const ConversationRow &want = next.at(i);
        if (i >= rows_.size() || rows_.at(i)->id != want->id) {
            // Open changes are reported before the structure shifts, so no run spans an insert or
            // a move.
            flush();
            if (!shown.contains(want->id)) {
                beginInsertRows({}, int(i), int(i));
                rows_.insert(i, want);
                endInsertRows();
                continue;
            }
            // The search needs no end test: the id is among the kept rows, and the places before i
            // already hold other ids.
            qsizetype from = i + 1;
            while (rows_.at(from)->id != want->id)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            rows_.move(from, i);
            endMoveRows();
        }
        // A moved row comes through here as well, so one that changed place and content gets both
        // signals.
        ConversationRow &current = rows_[i];
        if (same(current, want)) {
            current = want;
            continue;
        }
        current = want;
        // Neighbouring changes grow one run; a gap reports the old run and starts a new one at i.
        if (changedFrom >= 0 && changedTo == i - 1) {
            changedTo = i;
        } else {
            flush();
            changedFrom = changedTo = i;
        }
    }
    flush();
}

} // namespace orvane

#include "moc_inbox_model.cpp"
