/*
 * Turns grouped contacts into a flat list of keyed lines and serves them to a Qt view.
 * dskContactLines builds new line objects on each call; setLines then compares them by key with
 * the ones shown and sends row signals for the differences, or a reset when one side is empty.
 * Rows shift with setLines, so rowOf finds a line again by its key. The free functions choose the
 * body state, the badge text and the callback for a menu choice.
 */
#include "desktop/panes/contacts/dsk_contact_list_model.h"

#include <QHash>
#include <QSet>

namespace orvane {

DskContactBody dskContactBody(bool loading, const QList<DskContactSection> &sections)
{
    // Sections win over loading: a filled list stays while a load runs.
    if (sections.isEmpty())
        return loading ? DskContactBody::loading : DskContactBody::empty;
    return DskContactBody::list;
}

QString dskContactBadgeText(int pending)
{
    // DskContactBadge::setCount hides the badge on this empty text.
    if (pending < 1)
        return {};
    return pending >= 100 ? QStringLiteral("99+") : QString::number(pending);
}

void dskRunContactMenu(const DskContactListInputs &inputs, const DskPerson &person,
                       std::optional<DskContactMenu> choice)
{
    // An empty choice equals neither value, and an unset callback is passed over.
    if (choice == DskContactMenu::profile && inputs.onOpen)
        inputs.onOpen(person);
    else if (choice == DskContactMenu::message && inputs.onMessage)
        inputs.onMessage(person);
}

QList<DskContactLineRef> dskContactLines(const QList<DskContactSection> &sections)
{
    QList<DskContactLineRef> lines;
    QHash<QString, int> seen; // the same account twice still needs two keys
    for (const DskContactSection &section : sections) {
        lines.append(std::make_shared<const DskContactLine>(
            DskContactLine{QStringLiteral("h:") + section.letter, section.title(), section.letter, std::nullopt}));
        for (const DskPerson &person : section.items) {
            QString key = QStringLiteral("p:") + person.accid;
            // The count is read before it grows: the first "p:u1" reads 0 and stays bare, the
            // second gets the separator and 1. Counting goes by the bare key, so a third gets 2.
            if (const int repeat = seen[key]++; repeat > 0)
                key += QLatin1Char('\x1f') + QString::number(repeat);
            lines.append(
                std::make_shared<const DskContactLine>(DskContactLine{key, person.name, section.letter, person}));
        }
    }
    return lines;
}

int DskContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant DskContactListModel::data(const QModelIndex &index, int role) const
{
    const DskContactLineRef line = lineAt(index.row());
    if (!index.isValid() || !line)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return line->text;
    // Built from the account and not from line->key, so rowOf doesn't find a line by this value.
    if (role == KeyRole)
        return line->person ? QStringLiteral("dsk-contact-") + line->person->accid
                            : QStringLiteral("dsk-contact-section-") + line->letter;
    return {};
}

DskContactLineRef DskContactListModel::lineAt(int row) const
{
    return row >= 0 && row < lines_.size() ? lines_.at(row) : nullptr;
}

int DskContactListModel::rowOf(const QString &key) const
{
    return findFrom(key, 0);
}

int DskContactListModel::findFrom(const QString &key, int from) const
{
    for (int i = from; i < lines_.size(); ++i) {
        if (lines_.at(i)->key == key)
            return i;
    }
    return -1;
}

// Keys in next must be unique, as dskContactLines makes them for people: for a second copy that no
// row holds, findFrom would give -1 as the row to move.
void DskContactListModel::setLines(QList<DskContactLineRef> next)
{
    if (lines_.isEmpty() || next.isEmpty()) {
        if (lines_.isEmpty() && next.isEmpty())
            return;
        beginResetModel();
        lines_ = std::move(next);
        endResetModel();
        return;
    }
    QSet<QString> nextKeys;
    for (const DskContactLineRef &line : next)
        nextKeys.insert(line->key);
    // Gone lines first, a run at a time from the bottom.
    for (int end = int(lines_.size()) - 1; end >= 0; --end) {
        if (nextKeys.contains(lines_.at(end)->key))
            continue;
        int start = end;
        while (start > 0 && !nextKeys.contains(lines_.at(start - 1)->key))
            --start;
        beginRemoveRows({}, start, end);
        lines_.remove(start, end - start + 1);
        endRemoveRows();
        // Row start now holds the line after the run, already checked, so the loop's step goes on
        // at start - 1.
        end = start;
    }
    QSet<QString> shown;
    for (const DskContactLineRef &line : std::as_const(lines_))
        shown.insert(line->key);
    // Every line still shown is in next: walk next, moving kept lines up and inserting new runs.
    for (int i = 0; i < next.size(); ++i) {
        // Rows before i already match next, so a kept line that isn't at i must lie below it.
        const DskContactLineRef &wanted = next.at(i);
        if (i < lines_.size() && lines_.at(i)->key == wanted->key) {
            // Compared by value, since a rebuild makes new objects for unchanged lines too.
            if (!(*lines_.at(i) == *wanted)) {
                lines_[i] = wanted;
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        if (shown.contains(wanted->key)) {
            const int at = findFrom(wanted->key, i + 1);
            // The row moves up to stand before row i, where Qt's destination and QList::move
            // agree. From a b c to c a b, this is one move of row 2 to 0.
            beginMoveRows({}, at, at, {}, i);
            lines_.move(at, i);
            endMoveRows();
            if (!(*lines_.at(i) == *wanted)) {
                lines_[i] = wanted;
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        int end = i;
        while (end + 1 < next.size() && !shown.contains(next.at(end + 1)->key))
            ++end;
        // From a d to a b c d, i is 1 and end is 2: one signal covers both new lines.
        beginInsertRows({}, i, end);
        for (int k = i; k <= end; ++k)
            lines_.insert(k, next.at(k));
        endInsertRows();
        i = end;
    }
}

} // namespace orvane
