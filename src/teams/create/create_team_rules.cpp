/*
 * Plain rules for a new team: the name made from the picked friends, and the ids sent as its
 * members.
 */
#include "teams/create/create_team_rules.h"

namespace orvane {

QString autoTeamName(const QList<FriendInfo> &picked)
{
    QStringList names;
    for (const FriendInfo &person : picked) {
        const QString name = person.displayName().trimmed();
        if (!name.isEmpty())
            names.append(name);
        if (names.size() == 3)
            break;
    }
    if (names.isEmpty())
        return QStringLiteral("群聊");
    const QString tail = QStringLiteral("的群聊");
    QString head = QStringLiteral("与") + names.join(QStringLiteral("、"));
    // With a limit of 30 and a tail of 3 units, head keeps at most 27, the leading "与" included.
    if (head.size() + tail.size() > kTeamNameLimit) {
        head.truncate(kTeamNameLimit - tail.size());
        // The cut may fall between the halves of a surrogate pair; the lone first half is dropped.
        if (!head.isEmpty() && head.back().isHighSurrogate())
            head.chop(1);
        // A cut just after a separator would leave "、" hanging before the tail.
        while (head.endsWith(QStringLiteral("、")) || head.endsWith(QLatin1Char(' ')))
            head.chop(1);
    }
    return head + tail;
}

QStringList createTeamMemberIds(const QStringList &picked, const QString &selfAccid)
{
    const QString self = selfAccid.trimmed();
    QStringList ids;
    for (const QString &id : picked) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || (!self.isEmpty() && trimmed == self))
            continue;
        ids.append(id);
    }
    return ids;
}

} // namespace orvane
