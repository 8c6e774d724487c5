/*
 * Builds the cells of a composite team avatar from the member list. For each member used,
 * teamAvatarFaces takes a letter from avatarMark and a picture path from displayAvatarPath, then
 * passes the path through the resolver. The letter is set even when there is a picture.
 */
#include "core/records/team_directory_faces.h"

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
    // Cutting at a grapheme boundary keeps a surrogate pair, or a letter and its combining marks,
    // in one piece.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    const QString first = end > 0 ? text.left(end) : text.left(1);
    const QList<uint> points = first.toUcs4();
    // One Han code point stands for itself; anything else must upper-case to one Latin letter
    // (a Han character with a combining mark, or one outside these blocks, gives the fallback).
    if (points.size() == 1
        && ((points.first() >= 0x3400 && points.first() <= 0x9FFF) || (points.first() >= 0xF900 && points.first() <= 0xFAFF)))
        return first;
    const QString upper = first.toUpper();
    // Upper-casing can lengthen the text: "ß" becomes "SS" and so gets the fallback. Digits and
    // symbols fail the range test.
    if (upper.size() == 1 && upper.at(0) >= QLatin1Char('A') && upper.at(0) <= QLatin1Char('Z'))
        return upper;
    return fallback;
}

std::optional<QString> displayAvatarPath(const std::optional<QString> &avatar)
{
    QString path = avatar.value_or(QString()).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    // The lower-cased copy serves only the scheme test; the returned path keeps its own case.
    const QString lower = path.toLower();
    if (lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("https://")))
        return path;
    for (const auto &[from, to] : {std::pair{QStringLiteral(".640.jpg"), QStringLiteral(".256.jpg")},
                                   std::pair{QStringLiteral(".640.webp"), QStringLiteral(".256.webp")}}) {
        // The match is case-sensitive and not tied to the end, so "a.640.jpg?v=1" becomes
        // "a.256.jpg?v=1". Only the first occurrence of each suffix is replaced.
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
        // A missing or blank nickname falls back to the account id, whose first character then
        // gives the mark.
        TeamAvatarFace face{avatarMark(nickname.isEmpty() ? member.accid : nickname), std::nullopt};
        // Calling an empty std::function would throw, so without a resolver the path is stored as
        // it is.
        if (const auto path = displayAvatarPath(member.avatarUrl))
            face.imageUrl = absoluteUrl ? absoluteUrl(*path) : *path;
        faces.append(face);
    }
    return faces;
}

} // namespace orvane
