/*
 * Serves a flat list of shared entries to Qt views and turns the list shown into a newly given one
 * through row signals. The read methods look straight into entries_, so each row change sits
 * between its begin and end call and views never see a list that disagrees with the signals.
 * setEntries first removes the rows whose keys are gone, then walks the wanted order and moves,
 * inserts or replaces until both lists match. Keys decide identity, and content decides whether a
 * row counts as changed.
 */
#include "desktop/live/dsk_conversation_model.h"

#include <QHash>
#include <QSet>
#include <QVariant>

namespace orvane {

int DskConversationModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be a row, has no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant DskConversationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= entries_.size())
        return {};
    const DskListEntry &entry = *entries_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title;
    case KeyRole:
        return entry.key;
    case PreviewRole:
        return entry.preview;
    case TimeTextRole:
        return entry.timeText;
    case UnreadRole:
        return entry.unread;
    case PinnedRole:
        return entry.pinned;
    case MutedRole:
        return entry.muted;
    case IsTeamRole:
        return entry.isTeam;
    case AvatarUrlRole:
        // Without an address the role gives an invalid QVariant, not an empty string.
        return entry.avatarUrl ? QVariant(*entry.avatarUrl) : QVariant();
    case EntryRole:
        // Hands out the shared pointer itself, so the receiver keeps the entry alive even if the
        // row is replaced later.
        return QVariant::fromValue(entries_.at(index.row()));
    default:
        return {};
    }
}

QHash<int, QByteArray> DskConversationModel::roleNames() const
{
    // Starts from the inherited names so that the standard roles stay reachable beside the added
    // ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{KeyRole, "key"},
                  {TitleRole, "title"},
                  {PreviewRole, "preview"},
                  {TimeTextRole, "timeText"},
                  {UnreadRole, "unread"},
                  {PinnedRole, "pinned"},
                  {MutedRole, "muted"},
                  {IsTeamRole, "isTeam"},
                  {AvatarUrlRole, "avatarUrl"},
                  {EntryRole, "entry"}});
    return names;
}

int DskConversationModel::rowOf(const QString &key) const
{
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_.at(i)->key == key)
            return int(i);
    return -1;
}

void DskConversationModel::setEntries(QList<DskEntry> entries)
{
    // 1. Rows whose key is gone leave, in runs from the bottom up.
    QSet<QString> wanted;
    wanted.reserve(entries.size());
    for (const DskEntry &entry : entries)
        wanted.insert(entry->key);
    // Going from the bottom up keeps the indexes of rows still to be checked valid after a
    // removal. With A B C D shown and C A E wanted, D goes as rows 3 to 3, then B as 1 to 1,
    // leaving A C.
    for (qsizetype end = entries_.size(); end > 0;) {
        if (wanted.contains(entries_.at(end - 1)->key)) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !wanted.contains(entries_.at(first - 1)->key))
            --first;
        beginRemoveRows({}, int(first), int(end - 1));
        entries_.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // 2. Walk the wanted order: a row in place may change, a row further down moves up, a
    // new key is inserted. Rows below the walk are exactly the kept ones not placed yet.
    QHash<QString, qsizetype> shown;
    shown.reserve(entries_.size());
    for (qsizetype i = 0; i < entries_.size(); ++i)
        shown.insert(entries_.at(i)->key, i);
    qsizetype changedFrom = -1;
    qsizetype changedTo = -1;
    // Reports the collected run of changed rows and clears it; -1 means nothing is collected.
    // Changes in rows 2, 3 and 5 give two signals, 2 to 3 and 5 to 5.
    const auto flushChanged = [&] {
        if (changedFrom < 0)
            return;
        Q_EMIT dataChanged(index(int(changedFrom)), index(int(changedTo)));
        changedFrom = changedTo = -1;
    };
    // Rows above i already match the wanted list. Continuing with A C shown and C A E wanted: C
    // moves from row 1 to 0, A is then in place, and E is inserted at 2.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const DskEntry &next = entries.at(i);
        if (i >= entries_.size() || entries_.at(i)->key != next->key) {
            flushChanged();
            if (!shown.contains(next->key)) {
                beginInsertRows({}, int(i), int(i));
                entries_.insert(i, next);
                endInsertRows();
                continue;
            }
            // The scan needs no bound: a shown key that is not yet placed must lie below i, which
            // holds only while keys are unique.
            qsizetype from = i + 1;
            while (entries_.at(from)->key != next->key)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            entries_.move(from, i);
            endMoveRows();
        }
        // A row that has just moved is compared too, since its content may differ as well as its
        // place.
        DskEntry &current = entries_[i];
        // The pointer test spares the full comparison when both lists share the entry.
        if (current == next || *current == *next)
            continue;
        current = next;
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

#include "moc_dsk_conversation_model.cpp"
