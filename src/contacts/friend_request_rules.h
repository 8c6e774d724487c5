#pragma once

#include <QString>
#include <optional>

namespace orvane {

class PersonNameBook;
struct FriendRequestItem;

// Newest first: the later creation time, and at equal times the larger id.
bool compareFriendRequestsNewestFirst(const FriendRequestItem &a, const FriendRequestItem &b);

// What a request's sender is called: the given remark, the stored remark, the request's
// nickname, the stored nickname, the e-mail (unless it only repeats the account), "用户".
QString friendRequestChainName(const QString &accid, const std::optional<QString> &email,
                               const std::optional<QString> &nickname, const std::optional<QString> &remark,
                               const PersonNameBook &book);
QString friendRequestChainName(const FriendRequestItem &item, const PersonNameBook &book);

} // namespace orvane
