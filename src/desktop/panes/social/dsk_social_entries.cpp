/*
 * Holds the fixed rail entries and the pure rules that turn ids, counts and search text into what
 * the rail and body show. The functions keep no state beyond the constant entry list, and the row
 * filters return copies in the given order.
 */
#include "desktop/panes/social/dsk_social_entries.h"

namespace orvane {

const QList<DskSocialEntry> &dskSocialEntries()
{
    // Built on the first call and kept, so the returned reference stays valid. The ids are matched
    // as literal strings by dskSocialBodyKind(), the icon painter and the rail's count lookup, so
    // a changed id must change there too.
    static const QList<DskSocialEntry> entries = {
        {QStringLiteral("teams"), QStringLiteral("群聊"), DskSocialBadge::none},
        {QStringLiteral("moments"), QStringLiteral("朋友圈"), DskSocialBadge::count},
        {QStringLiteral("news"), QStringLiteral("新动态"), DskSocialBadge::count},
        {QStringLiteral("notices"), QStringLiteral("公告"), DskSocialBadge::dot},
        {QStringLiteral("scan"), QStringLiteral("扫一扫"), DskSocialBadge::none},
    };
    return entries;
}

DskSocialBodyKind dskSocialBodyKind(const std::optional<QString> &entry)
{
    if (!entry)
        return DskSocialBodyKind::home;
    if (*entry == QStringLiteral("teams"))
        return DskSocialBodyKind::teams;
    if (*entry == QStringLiteral("moments"))
        return DskSocialBodyKind::moments;
    if (*entry == QStringLiteral("news"))
        return DskSocialBodyKind::news;
    if (*entry == QStringLiteral("notices"))
        return DskSocialBodyKind::notices;
    if (*entry == QStringLiteral("scan"))
        return DskSocialBodyKind::scan;
    return DskSocialBodyKind::home;
}

QString dskSocialBadgeText(int count)
{
    // A null string for 0 or a negative count is what makes the row hide its badge.
    return count < 1 ? QString() : QString::number(count);
}

bool dskSocialDotShown(int count)
{
    return count >= 1;
}

QString dskSocialNewsText(int count)
{
    return count < 1 ? QStringLiteral("暂无新动态") : QString::number(count) + QStringLiteral(" 条待处理");
}

QList<DskListEntry> dskSocialTeamsPassing(const QList<DskListEntry> &rows, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    // Blank includes spaces alone: "  " trims to nothing and all rows pass, while " Ab " searches
    // for "ab".
    if (needle.isEmpty())
        return rows;
    QList<DskListEntry> passing;
    for (const DskListEntry &row : rows) {
        if (row.title.toLower().contains(needle) || row.peerId.toLower().contains(needle))
            passing.append(row);
    }
    return passing;
}

QString dskSocialTeamsEmptyText(const QString &query)
{
    return query.trimmed().isEmpty() ? QStringLiteral("还没有群聊") : QStringLiteral("没有匹配的群聊");
}

QList<DskListEntry> dskSocialTeamRows(const QList<DskListEntry> &rows)
{
    QList<DskListEntry> teams;
    for (const DskListEntry &row : rows) {
        if (row.isTeam)
            teams.append(row);
    }
    return teams;
}

std::optional<DskListEntry> dskSocialTeamRow(const QList<DskListEntry> &teamRows, const QString &key)
{
    // Keys match exactly, case included, and the first match wins.
    for (const DskListEntry &row : teamRows) {
        if (row.key == key)
            return row;
    }
    return std::nullopt;
}

} // namespace orvane
