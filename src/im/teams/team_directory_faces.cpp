/*
 * Works out what to draw as a team's avatar: a face for each of the first nine members, or a
 * single face marked from the team name when there are no members. A face carries a mark from
 * avatarMark, and an image address when displayAvatarPath finds a path; the mark is there even
 * when an image is.
 */
#include "im/teams/team_directory_faces.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace orvane {

namespace {
constexpr int kTeamFacesMax = 9;
} // namespace

QString avatarMark(const QString &name, const QString &fallback)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return fallback;
    // A user-perceived character can span several code units, so cutting by grapheme keeps a
    // surrogate pair or a letter with its accent whole. "anna" gives "A", "7up" gives the
    // fallback.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    const QString first = end > 0 ? text.left(end) : text.left(1);
    const QList<uint> points = first.toUcs4();
    if (!points.isEmpty() && QChar::script(points.first()) == QChar::Script_Han)
        return first;
    if (first.size() == 1) {
        const QChar c = first.at(0);
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return QString(c.toUpper());
    }
    return fallback;
}

std::optional<QString> displayAvatarPath(const std::optional<QString> &avatar)
{
    QString path = avatar.value_or(QString()).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    const QString lower = path.toLower();
    if (lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://")))
        return path;
    // Absolute addresses have already returned. "a/b.640.jpg" becomes "a/b.256.jpg", and a path
    // with neither marker stays as it is.
    for (const auto &[from, to] : {std::pair{QStringLiteral(".640.jpg"), QStringLiteral(".256.jpg")},
                                   std::pair{QStringLiteral(".640.webp"), QStringLiteral(".256.webp")}}) {
        const qsizetype at = path.indexOf(from);
        if (at >= 0)
            path.replace(at, from.size(), to);
    }
    return path;
}

QList<TeamAvatarFace> teamAvatarFaces(const AddressResolver &absoluteUrl, const QString &teamName,
                                      const QList<TeamMemberInfo> &members)
{
    if (members.isEmpty())
        return {TeamAvatarFace{avatarMark(teamName), std::nullopt}};
    QList<TeamAvatarFace> faces;
    for (const TeamMemberInfo &member : members.mid(0, kTeamFacesMax)) {
        const QString nickname = member.nickname.value_or(QString()).trimmed();
        TeamAvatarFace face{avatarMark(nickname.isEmpty() ? member.accid : nickname), std::nullopt};
        // Without a resolver the path is used as it stands.
        if (const auto path = displayAvatarPath(member.avatarUrl))
            face.imageUrl = absoluteUrl ? absoluteUrl(*path) : *path;
        faces.append(face);
    }
    return faces;
}

} // namespace orvane
