#include "teams/admin/team_admin_kit.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/errors.h"

namespace orvane {

QCoro::Task<QHash<QString, QString>> loadTeamFriendRemarks(std::shared_ptr<CoreClient> client, QString token)
{
    constexpr int kPageSize = 100;
    constexpr int kMaxPages = 20;
    QHash<QString, QString> remarks;
    if (!client)
        co_return remarks;
    QString pageToken;
    for (int page = 0; page < kMaxPages; ++page) {
        FriendListPage read;
        try {
            read = co_await client->friendsList(token, kPageSize, pageToken, QString());
        } catch (...) {
            break;
        }
        for (const FriendInfo &person : read.items) {
            const QString remark = person.remark.value_or(QString()).trimmed();
            if (!remark.isEmpty())
                remarks.insert(person.accid, remark);
        }
        if (!read.hasMore || read.nextToken.value_or(QString()).isEmpty())
            break;
        pageToken = *read.nextToken;
    }
    co_return remarks;
}

QString teamAdminFailureText(const std::exception_ptr &failure)
{
    return redact(failureText(failure));
}

} // namespace orvane
