#pragma once

#include "core/records/team_profile.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// One cell of a composite team avatar: the letter mark shown without a picture, and the
// picture's absolute address when the member has one.
struct TeamAvatarFace
{
    QString text;
    std::optional<QString> imageUrl;

    bool operator==(const TeamAvatarFace &) const = default;
};

// Makes a server-relative address absolute (the product-server client's absoluteUrl).
using AddressResolver = std::function<QString(const QString &)>;

// The avatar letter of a name: its first user-perceived character when that is a Han
// character, a single letter A to Z upper-cased, else the fallback (also for a blank name).
QString avatarMark(const QString &name, const QString &fallback = QStringLiteral("?"));

// The display-size variant of a stored avatar (".640.jpg"/".640.webp" become ".256."),
// trimmed; absolute http(s) addresses unchanged; none for a blank value.
std::optional<QString> displayAvatarPath(const std::optional<QString> &avatar);

// The faces of a team: one per member for the first nine members, or one letter face of
// the team name when there are no members.
QList<TeamAvatarFace> teamAvatarFaces(const AddressResolver &absoluteUrl, const QString &teamName,
                                      const QList<TeamMemberInfo> &members);

} // namespace orvane
