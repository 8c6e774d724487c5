#pragma once

#include "core/records/team_profile.h"
#include "teams/members/team_member_rules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// One line of the members list: a section heading or a member.
struct TeamMemberRow
{
    enum class Kind { Heading, Member };

    Kind kind = Kind::Member;
    QString key;      // "teamAllSection-" + owner/manager/member, or "teamAllMember-" + account id
    QString accid;    // members only
    QString title;    // the heading, or the member's label
    QString subtitle; // the role, and whether the member is muted
    std::optional<QString> face; // absolute display-size avatar address
    bool menu = false;    // the menu button shows ("teamAllMenu-" + account id)
    bool batch = false;   // the check box shows ("teamAllCheck-" + account id)
    bool enabled = true;  // taps reach it (in batch mode: the viewer may act on the member)
    bool checked = false; // selected in batch mode

    bool operator==(const TeamMemberRow &) const = default;
};
using TeamMemberRowRef = std::shared_ptr<const TeamMemberRow>;

// What the rows are made from.
struct TeamMemberRowsInput
{
    const TeamProfile *team = nullptr;
    TeamViewer viewer;
    const QHash<QString, QString> *remarks = nullptr;
    bool cardsEnabled = false;
    bool batch = false;
    const QStringList *selected = nullptr;
    // The absolute display-size address of an avatar; none: no pictures.
    std::function<std::optional<QString>(const std::optional<QString> &avatarUrl)> faceOf;
};
// The headings and rows of the sections; a row equal to one of `previous` is that same
// object, so that an unchanged list compares cheaply.
QList<TeamMemberRowRef> teamMemberRows(const TeamMemberRowsInput &input, const QList<TeamMemberRowRef> &previous = {});

// The list over the rows. A new list signals only what changed: rows whose look changed, and
// the one run of rows that was removed or inserted between the unchanged ends; the model is
// reset only when it had no rows.
class TeamMembersModel final : public QAbstractListModel
{
public:
    enum Role { KeyRole = Qt::UserRole + 1, AccidRole, MenuKeyRole, CheckKeyRole, CheckedRole, HeadingRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRows(QList<TeamMemberRowRef> rows);
    const QList<TeamMemberRowRef> &rows() const { return rows_; }
    TeamMemberRowRef rowAt(int row) const;
    int rowOfKey(const QString &key) const;

private:
    QList<TeamMemberRowRef> rows_;
};

} // namespace orvane
