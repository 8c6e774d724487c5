#pragma once

#include "core/base/time_source.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// What the friend-request banner announces: how many requests arrived since it was last
// closed or viewed and, while that is exactly one, who sent it.
struct DskFriendRequestBannerModel
{
    int count = 0;
    std::optional<QString> name;

    // n newly found requests; the name stays only while the total is one (a blank name keeps
    // the earlier one).
    DskFriendRequestBannerModel absorb(int n, const std::optional<QString> &newName) const;

    bool operator==(const DskFriendRequestBannerModel &) const = default;
};

// "<count> 条新的好友申请" above one, else "<name or 用户> 请求添加你为好友".
QString dskFriendRequestBannerText(const DskFriendRequestBannerModel &model);

struct DskPendingIdDiff
{
    QList<qint64> newIds; // in the order of the current list
    QSet<qint64> allIds;

    bool operator==(const DskPendingIdDiff &) const = default;
};

// The ids of the current list outside the known set (first occurrences only), and all ids.
DskPendingIdDiff diffPendingFriendRequestIds(const QList<qint64> &current, const QSet<qint64> &known);

// Local time as year-month-day hour:minute, each part but the year two digits.
QString dskFriendRequestWhen(Instant at);

} // namespace orvane
