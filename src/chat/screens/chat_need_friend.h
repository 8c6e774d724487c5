#pragma once

#include <QString>
#include <exception>

namespace orvane {

// What the product server says when a one-to-one conversation is refused for a non-friend.
inline const QString kNeedFriendText = QStringLiteral("请先添加对方为好友");

// The server refused because the peer is not a friend yet: status 403 with exactly that text.
// The one place that judges this outside text; every screen that opens a person asks here.
bool needsAddFriend(const std::exception_ptr &failure);

} // namespace orvane
