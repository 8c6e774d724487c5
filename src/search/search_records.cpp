/*
 * Picks the title a contact or group hit is shown and sorted by, with a fixed word for blank
 * names, and brings queries into the form they are matched in.
 */
#include "search/search_records.h"

namespace orvane {

QString ContactSearchHit::title() const
{
    const QString byRemark = remark.value_or(QString()).trimmed();
    if (!byRemark.isEmpty())
        return byRemark;
    const QString byNickname = nickname.value_or(QString()).trimmed();
    if (!byNickname.isEmpty())
        return byNickname;
    return QStringLiteral("用户");
}

QString GroupSearchHit::title() const
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("群聊") : trimmed;
}

QString searchNeedle(const QString &query)
{
    return query.trimmed().toLower();
}

} // namespace orvane
