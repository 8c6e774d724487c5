#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>

namespace orvane {

class CoreClient;

inline constexpr int kRemarkPageSize = 100;
inline constexpr int kRemarkPageLimit = 20;

// The viewer's remarks for their friends (account id to trimmed remark), read from at most 20
// pages of 100 friends. A failed page ends the reading with what came so far; it never fails.
QCoro::Task<QHash<QString, QString>> loadFriendRemarks(std::shared_ptr<CoreClient> client, QString token);

} // namespace orvane
