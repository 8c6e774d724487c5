#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// The trimmed form of the first of the labels whose trimmed form is not empty.
std::optional<QString> firstFilled(const std::optional<QString> &a, const std::optional<QString> &b,
                                   const std::optional<QString> &c);

struct FriendInfo
{
    QString accid;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> alias;
    std::optional<QString> remark;
    bool starred = false;
    std::optional<QString> serverDisplayName;
    std::optional<QString> sortLetter;
    QString sortKey;

    static FriendInfo fromJson(const Json &map);
    // The name the client shows for this friend.
    QString displayName() const;

    bool operator==(const FriendInfo &) const = default;
};

// A reply that is a JSON array of friends: its object items in order, others skipped; any
// other reply gives an empty list.
QList<FriendInfo> parseFriendInfoList(const Json &value);

struct FriendRequestItem
{
    qint64 id = 0;
    QString fromAccid;
    QString toAccid;
    std::optional<QString> message;
    QString status;
    Instant createdAt = 0;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> email;
    std::optional<QString> remark;

    static FriendRequestItem fromJson(const Json &map, const Clock &clock = systemClock());
    QString applicantLabel() const;

    bool operator==(const FriendRequestItem &) const = default;
};

struct BlockedContact
{
    QString accid;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;

    static BlockedContact fromJson(const Json &map);
    bool operator==(const BlockedContact &) const = default;
};

struct FriendMarkResult
{
    bool starred = false;
    std::optional<QString> remark;

    static FriendMarkResult fromJson(const Json &map);
};

// One page of the user's friends.
struct FriendListPage
{
    bool hasMore = false;
    QList<FriendInfo> items;
    std::optional<QString> nextToken;
};

struct FriendRequestsPage
{
    QList<FriendRequestItem> items;
    std::optional<qint64> nextCursor;
};

struct BlocksPage
{
    bool hasMore = false;
    QList<BlockedContact> items;
    std::optional<QString> nextToken;
};

// The object items of a reply's "items" array, parsed in order; other items are skipped and a
// missing or non-array "items" gives none.
template<typename Parse>
auto parseItems(const Json &reply, Parse parse) -> QList<decltype(parse(reply))>
{
    QList<decltype(parse(reply))> out;
    const auto it = reply.find("items");
    if (it == reply.end() || !it->is_array())
        return out;
    for (const Json &item : *it) {
        if (item.is_object())
            out.append(parse(item));
    }
    return out;
}

} // namespace orvane
