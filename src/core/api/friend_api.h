#pragma once

#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>

namespace orvane {

// Friends, friend requests and the blocklist.
class FriendApi
{
public:
    virtual ~FriendApi() = default;

    virtual QCoro::Task<FriendListPage> friendsList(QString token, int limit, QString pageToken, QString collation) = 0;
    // box is "in" or "out"; status filters when not empty; a cursor (the nextCursor of the
    // page before) reads on after that page.
    virtual QCoro::Task<FriendRequestsPage> friendRequestsList(QString token, QString box, int limit, QString status,
                                                               std::optional<qint64> cursor = std::nullopt) = 0;
    virtual QCoro::Task<FriendRequestItem> friendRequestCreate(QString token, std::optional<QString> message,
                                                               QString toAccid) = 0;
    virtual QCoro::Task<FriendRequestItem> friendRequestAccept(QString token, qint64 requestId) = 0;
    virtual QCoro::Task<FriendRequestItem> friendRequestReject(QString token, qint64 requestId) = 0;
    virtual QCoro::Task<void> friendDelete(QString accid, QString token) = 0;
    virtual QCoro::Task<FriendMarkResult> friendSetRemark(QString accid, QString token,
                                                          std::optional<QString> remark) = 0;
    virtual QCoro::Task<FriendMarkResult> friendSetStar(QString accid, QString token, bool starred) = 0;
    virtual QCoro::Task<BlocksPage> blocksList(QString token, int limit, QString pageToken) = 0;
    virtual QCoro::Task<void> blockAdd(QString accid, QString token) = 0;
    virtual QCoro::Task<void> blockRemove(QString accid, QString token) = 0;
};

} // namespace orvane
