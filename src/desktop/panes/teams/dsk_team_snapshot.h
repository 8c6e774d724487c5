#pragma once

#include "desktop/shell/dsk_boards_people.h"

#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class PersonNameBook;
struct TeamProfile;

// Turns an avatar path of the server into the address to show; none when there is none.
using DskFaceResolver = std::function<std::optional<QString>(const std::optional<QString> &path)>;

// The panes' view of a team profile for the viewer. The owner's entry is the owner whatever
// role it carries; the viewer's flags come from every entry of its account and are never
// cleared by a later one; a blank viewer is neither owner nor manager. Members are named by
// the book's remark, their team nickname, their nickname, the book's nickname, "用户" last.
DskTeamSnapshot dskTeamSnapshotFrom(const TeamProfile &profile, const DskFaceResolver &face,
                                    const QString &selfAccid, const PersonNameBook *names = nullptr);

// "owner", "manager" or "member": the role when it is one of those words, else by its label.
QString dskTeamRoleOf(const DskPerson &person);
// "群主", "管理员" or "成员" for any spelling of a role.
QString dskTeamRoleLabel(const QString &role);

} // namespace orvane
