/*
 * Pure value helpers for announcing friend requests: absorb() folds newly found requests into a
 * running count, the text function words the result, and the diff separates new ids from known
 * ones. Nothing here keeps state between calls.
 */
#include "desktop/panes/contacts/dsk_friend_request_banner_model.h"

#include <QDateTime>

namespace orvane {

DskFriendRequestBannerModel DskFriendRequestBannerModel::absorb(int n, const std::optional<QString> &newName) const
{
    if (n < 1)
        return *this;
    // With count 1 and a name, absorb(2, ...) gives {3, nullopt}: one name cannot stand for three
    // requests.
    if (count + n != 1)
        return {count + n, std::nullopt};
    const QString trimmed = newName.value_or(QString()).trimmed();
    return {1, trimmed.isEmpty() ? name : std::optional<QString>(trimmed)};
}

QString dskFriendRequestBannerText(const DskFriendRequestBannerModel &model)
{
    if (model.count > 1)
        return QString::number(model.count) + QStringLiteral(" 条新的好友申请");
    const QString name = model.name.value_or(QString()).trimmed();
    return (name.isEmpty() ? QStringLiteral("用户") : name) + QStringLiteral(" 请求添加你为好友");
}

DskPendingIdDiff diffPendingFriendRequestIds(const QList<qint64> &current, const QSet<qint64> &known)
{
    DskPendingIdDiff diff;
    for (const qint64 id : current) {
        // allIds doubles as the seen set, so current {5, 3, 5, 9} with known {3} gives newIds {5,
        // 9}.
        if (diff.allIds.contains(id))
            continue;
        diff.allIds.insert(id);
        if (!known.contains(id))
            diff.newIds.append(id);
    }
    return diff;
}

QString dskFriendRequestWhen(Instant at)
{
    // at counts microseconds, so 1500000 becomes 1500 ms.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(at / 1000, Qt::UTC).toLocalTime();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const QDate day = local.date();
    const QTime time = local.time();
    return QString::number(day.year()) + QLatin1Char('-') + two(day.month()) + QLatin1Char('-') + two(day.day())
           + QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

} // namespace orvane
