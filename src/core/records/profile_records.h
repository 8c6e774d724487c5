#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// The signed-in user's own profile.
struct ProfileInfo
{
    QString accid;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> signature;
    std::optional<int> gender;
    std::optional<QString> birthday;
    std::optional<QString> region;
    std::optional<QString> area;

    // Fails with JsonParseError only when "accid" holds something other than a text.
    static ProfileInfo fromJson(const Json &map);
    // The nickname, else "用户" for a signed-in account, else "未登录".
    QString displayName() const;

    bool operator==(const ProfileInfo &) const = default;
};

// Another user's card as the signed-in user sees it.
struct UserCard
{
    QString accid;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> sign;
    std::optional<QString> email;
    bool isFriend = false;
    bool starred = false;
    std::optional<QString> remark;
    std::optional<int> gender; // 0, 1 or 2 only

    // "accid", "nickname", "avatar_url" and "sign" are strict; the other keys never fail.
    static UserCard fromJson(const Json &map);
    QString displayName() const;

    bool operator==(const UserCard &) const = default;
};

// The account's limits.
struct MyLimits
{
    std::optional<int> pcDays; // 1 or more when known

    // Never fails: a missing or malformed "level" gives no value.
    static MyLimits fromJson(const Json &map);

    bool operator==(const MyLimits &) const = default;
};

// One saved sticker.
struct StickerItem
{
    qint64 id = 0;
    QString url; // never empty

    // An object with a numeric "id" and a non-empty text "url", else none.
    static std::optional<StickerItem> tryParse(const Json &value);

    bool operator==(const StickerItem &) const = default;
};

// The usable stickers of a reply, in order; anything but an array gives none.
QList<StickerItem> parseStickerList(const Json &value);

// The account line shown for a person: the trimmed e-mail, none when blank.
std::optional<QString> selfAccountLine(const std::optional<QString> &email);

} // namespace orvane
