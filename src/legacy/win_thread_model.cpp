/*
 * Keeps the rows behind a list view and turns a complete new list into small row signals.
 * setViews() first drops repeated keys, then removes vanished rows, then walks the wanted order,
 * inserting, moving and updating until views_ equals it. Rows are matched by key alone, so a row
 * whose other fields differ counts as changed, not as new. Since views_ holds no key twice,
 * rowOf() has at most one answer.
 */
#include "legacy/win_thread_model.h"

#include <QHash>
#include <QSet>
#include <QVariant>

namespace orvane {

int WinThreadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(views_.size());
}

QVariant WinThreadModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= views_.size())
        return {};
    const WinThreadView &view = views_.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return view.title;
    case Qt::AccessibleTextRole: return view.title;
    case KeyRole: return view.key;
    default: return {};
    }
}

int WinThreadModel::rowOf(const QString &key) const
{
    for (qsizetype i = 0; i < views_.size(); ++i)
        if (views_.at(i).key == key)
            return int(i);
    return -1;
}

void WinThreadModel::setViews(const QList<WinThreadView> &given)
{
    QList<WinThreadView> views;
    views.reserve(given.size());
    QSet<QString> wanted;
    wanted.reserve(given.size());
    for (const WinThreadView &view : given) {
        if (wanted.contains(view.key))
            continue;
        wanted.insert(view.key);
        views.append(view);
    }

    // 1. Rows whose key is gone leave, in runs from the bottom up.
    for (qsizetype end = views_.size(); end > 0;) {
        // With rows A B C D and wanted D A, D is kept, then C and B form one run, removed as rows
        // 1 to 2. Going upwards keeps the indexes still to be visited valid.
        if (wanted.contains(views_.at(end - 1).key)) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !wanted.contains(views_.at(first - 1).key))
            --first;
        beginRemoveRows({}, int(first), int(end - 1));
        views_.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // 2. Walk the wanted order: a row in place may change, a row further down moves up, a new
    // key is inserted. Rows below the walk are the kept ones not placed yet.
    QSet<QString> shown;
    shown.reserve(views_.size());
    for (const WinThreadView &view : std::as_const(views_))
        shown.insert(view.key);
    qsizetype changedFrom = -1;
    qsizetype changedTo = -1;
    const auto flushChanged = [&] {
        if (changedFrom < 0)
            return;
        Q_EMIT dataChanged(index(int(changedFrom)), index(int(changedTo)));
        changedFrom = changedTo = -1;
    };
    for (qsizetype i = 0; i < views.size(); ++i) {
        const WinThreadView &next = views.at(i);
        if (i >= views_.size() || views_.at(i).key != next.key) {
            // The pending range is reported first, so no dataChanged falls between a begin call
            // and its end call.
            flushChanged();
            if (!shown.contains(next.key)) {
                beginInsertRows({}, int(i), int(i));
                views_.insert(i, next);
                endInsertRows();
                continue;
            }
            // This search needs no bound: the key is in shown, and rows above i already hold other
            // wanted keys, so it must be further down.
            qsizetype from = i + 1;
            while (views_.at(from).key != next.key)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            views_.move(from, i);
            endMoveRows();
        }
        if (views_.at(i) == next)
            continue;
        views_[i] = next;
        // Neighbouring changes grow one range: changes in rows 2, 3 and 5 give two signals, 2 to 3
        // and 5 to 5.
        if (changedFrom >= 0 && changedTo == i - 1) {
            changedTo = i;
        } else {
            flushChanged();
            changedFrom = changedTo = i;
        }
    }
    flushChanged();
}

} // namespace orvane

#include "moc_win_thread_model.cpp"
