/*
 * Turns a team's members into display rows and feeds them to a list view with few signals.
 * teamMemberRows lays out a heading and its members for each section and hands back the earlier
 * row object where nothing about a row changed. setRows compares the new list with the shown one,
 * first by key to find what was removed or inserted, then by content to find what must repaint.
 * Rows are shared and const, so a new look means a new object in the same place.
 */
#include "teams/members/team_members_model.h"

namespace orvane {
namespace {

const QString kMemberKey = QStringLiteral("teamAllMember-");

// Looks up by key, then compares the whole row, so made has to be completely filled in before it
// comes here. An equal row gives back the earlier pointer, which setRows can settle without
// comparing the contents.
TeamMemberRowRef reuse(TeamMemberRow made, const QHash<QString, TeamMemberRowRef> &previous)
{
    const auto found = previous.constFind(made.key);
    if (found != previous.constEnd() && **found == made)
        return *found;
    return std::make_shared<const TeamMemberRow>(std::move(made));
}

QString sectionKey(const QString &heading)
{
    if (heading == QStringLiteral("群主"))
        return QStringLiteral("teamAllSection-owner");
    if (heading == QStringLiteral("管理员"))
        return QStringLiteral("teamAllSection-manager");
    return QStringLiteral("teamAllSection-member");
}

} // namespace

QList<TeamMemberRowRef> teamMemberRows(const TeamMemberRowsInput &input, const QList<TeamMemberRowRef> &previous)
{
    QList<TeamMemberRowRef> rows;
    if (!input.team)
        return rows;
    QHash<QString, TeamMemberRowRef> earlier;
    earlier.reserve(previous.size());
    for (const TeamMemberRowRef &row : previous)
        earlier.insert(row->key, row);
    const QHash<QString, QString> noRemarks;
    // Both arms are const lvalues of one type, so this binds to the map itself without a copy;
    // noRemarks has to be a named object that lives as long as the loop.
    const QHash<QString, QString> &remarks = input.remarks ? *input.remarks : noRemarks;
    const QList<TeamMemberInfo> &members = input.team->members;
    rows.reserve(members.size() + 3);
    for (const TeamMemberSection &section : teamMemberSections(members)) {
        TeamMemberRow heading;
        heading.kind = TeamMemberRow::Kind::Heading;
        heading.key = sectionKey(section.heading);
        heading.title = section.heading;
        heading.enabled = false;
        rows.append(reuse(std::move(heading), earlier));
        for (int at : section.members) {
            const TeamMemberInfo &member = members.at(at);
            TeamMemberRow row;
            row.key = kMemberKey + member.accid;
            row.accid = member.accid;
            row.title = teamMemberPageLabel(member, remarks);
            row.subtitle = teamMemberSubtitle(member);
            if (input.faceOf)
                row.face = input.faceOf(member.avatarUrl);
            const bool actionable = teamMemberActionable(input.viewer, member);
            row.batch = input.batch;
            // Outside batch mode enabled keeps its default of true, so a member without a menu
            // still takes taps. In batch mode a member the viewer may not act on is disabled
            // instead.
            if (input.batch) {
                row.enabled = actionable;
                row.checked = input.selected && input.selected->contains(member.accid);
            } else {
                // Every member the viewer may act on has a menu (muting at least).
                row.menu = actionable;
            }
            rows.append(reuse(std::move(row), earlier));
        }
    }
    return rows;
}

int TeamMembersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TeamMembersModel::data(const QModelIndex &index, int role) const
{
    const TeamMemberRowRef row = rowAt(index.row());
    if (!row)
        return {};
    const bool member = row->kind == TeamMemberRow::Kind::Member;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->title;
    case Qt::AccessibleDescriptionRole:
        return row->subtitle;
    case KeyRole:
        return row->key;
    case AccidRole:
        return row->accid;
    case MenuKeyRole:
        return member && row->menu ? QVariant(QStringLiteral("teamAllMenu-") + row->accid) : QVariant();
    case CheckKeyRole:
        return member && row->batch ? QVariant(QStringLiteral("teamAllCheck-") + row->accid) : QVariant();
    case CheckedRole:
        return row->checked;
    case HeadingRole:
        return !member;
    default:
        return {};
    }
}

Qt::ItemFlags TeamMembersModel::flags(const QModelIndex &index) const
{
    const TeamMemberRowRef row = rowAt(index.row());
    return row && row->enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void TeamMembersModel::setRows(QList<TeamMemberRowRef> rows)
{
    // Going to or from an empty list is a reset, and empty to empty signals nothing. Past this
    // block both lists have at least one row.
    if (rows_.isEmpty() || rows.isEmpty()) {
        if (rows_.isEmpty() && rows.isEmpty())
            return;
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    // The unchanged ends, matched by key; between them one run goes and another comes.
    const qsizetype oldCount = rows_.size();
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && rows_.at(head)->key == rows.at(head)->key)
        ++head;
    // The tail stops where the head ended, so no row counts twice. Two identical lists of 3 give
    // head 3 and tail 0; without the bound tail would reach 3 as well and removed would be -3.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && rows_.at(oldCount - 1 - tail)->key == rows.at(newCount - 1 - tail)->key)
        ++tail;
    // Old keys A B C D against new keys A X D give head 1 and tail 1, so 2 rows are removed and 1
    // is inserted: rows 1 to 2 go, then X comes in at row 1.
    const qsizetype removed = oldCount - head - tail;
    const qsizetype inserted = newCount - head - tail;
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        rows_.remove(head, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        rows_.insert(head, inserted, nullptr);
        for (qsizetype i = 0; i < inserted; ++i)
            rows_[head + i] = rows.at(head + i);
        endInsertRows();
    }
    // The kept rows repaint only where their look changed, in runs.
    qsizetype runStart = -1;
    // Closes the open run just before end. Changes at rows 2, 3 and 5 signal 2 to 3 and then 5 to
    // 5; the new rows are already in place when views hear of them.
    const auto flush = [&](qsizetype end) {
        if (runStart >= 0)
            Q_EMIT dataChanged(index(int(runStart)), index(int(end - 1)));
        runStart = -1;
    };
    for (qsizetype i = 0; i < newCount; ++i) {
        // Both lists now have the same length and the same key at each place. Rows just inserted
        // were announced by the insertion and need no second signal.
        const bool fresh = i >= head && i < head + inserted;
        const bool same = fresh || rows_.at(i) == rows.at(i) || *rows_.at(i) == *rows.at(i);
        if (!same) {
            rows_[i] = rows.at(i);
            if (runStart < 0)
                runStart = i;
        } else {
            rows_[i] = rows.at(i);
            flush(i);
        }
    }
    flush(newCount);
}

// An invalid index has row -1 and so gives null, which data and flags test for.
TeamMemberRowRef TeamMembersModel::rowAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

// Searches from the top, and gives -1 if nothing matches. A menu or check box key finds its
// member's row whether or not that part is showing.
int TeamMembersModel::rowOfKey(const QString &key) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const TeamMemberRow &row = *rows_.at(i);
        if (row.key == key || (row.kind == TeamMemberRow::Kind::Member
                               && (key == QStringLiteral("teamAllMenu-") + row.accid
                                   || key == QStringLiteral("teamAllCheck-") + row.accid)))
            return int(i);
    }
    return -1;
}

} // namespace orvane
