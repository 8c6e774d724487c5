/*
 * Plain value records for users, friends and friend applications, compared field by field.
 */
#pragma once

#include <QString>
#include <optional>

namespace orvane {

struct NimUser
{
    QString accountId;
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<QString> serverExtension;
    qint64 updateTime = 0;

    // Times count too, so the same user with a newer updateTime is unequal. An unset name also
    // differs from an empty one.
    bool operator==(const NimUser &) const = default;
};

struct NimFriend
{
    QString accountId;
    std::optional<QString> alias;
    std::optional<QString> serverExtension;
    qint64 createTime = 0;
    qint64 updateTime = 0;

    bool operator==(const NimFriend &) const = default;
};

// Starts at 1, so a zero value matches no enumerator here, unlike the status below, where 0 is
// Initial.
enum class NimFriendDeletionType { ByMe = 1, ByFriend = 2 };
enum class NimFriendApplicationStatus { Initial = 0, Agreed = 1, Rejected = 2, Expired = 3 };

struct NimFriendAddApplication
{
    QString applicantAccountId;
    QString recipientAccountId;
    QString operatorAccountId;
    std::optional<QString> postscript;
    NimFriendApplicationStatus status = NimFriendApplicationStatus::Initial;
    qint64 timestamp = 0;

    bool operator==(const NimFriendAddApplication &) const = default;
};

} // namespace orvane
