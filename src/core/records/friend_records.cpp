/*
 * Turns JSON about friends, friend requests and blocked contacts into plain value records, and
 * picks the label to show for a person. Each parser reads its keys one by one and fills gaps with
 * empty values, except that a friend request without an id is refused by an exception. Names are
 * worked out on demand from the stored labels, so a label changed later shows at once.
 */
#include "core/records/friend_records.h"

#include "core/base/json_read.h"
#include "core/records/person_names.h"

namespace orvane {

std::optional<QString> firstFilled(const std::optional<QString> &a, const std::optional<QString> &b,
                                   const std::optional<QString> &c)
{
    // The order of the list is the priority, and pointers avoid copying the optionals. With "  ",
    // " Ann " and "Bo" the result is "Ann".
    for (const auto *label : {&a, &b, &c}) {
        if (*label && !(*label)->trimmed().isEmpty())
            return (*label)->trimmed();
    }
    return std::nullopt;
}

FriendInfo FriendInfo::fromJson(const Json &map)
{
    FriendInfo f;
    f.accid = readText(map, "accid").value_or(QString());
    f.nickname = readText(map, "nickname");
    // "avatar" is read only when "avatar_url" gives no value.
    f.avatarUrl = readTrimmedText(map, "avatar_url");
    if (!f.avatarUrl)
        f.avatarUrl = readTrimmedText(map, "avatar");
    f.alias = readText(map, "alias");
    f.remark = readTrimmedText(map, "remark");
    f.starred = readFlag(map, "starred");
    f.serverDisplayName = readTrimmedText(map, "display_name");
    f.sortLetter = readTrimmedText(map, "sort_letter");
    const Json *sortKey = jsonMember(map, "sort_key");
    f.sortKey = sortKey && sortKey->is_string() ? jsonText(*sortKey) : QString();
    return f;
}

QList<FriendInfo> parseFriendInfoList(const Json &value)
{
    QList<FriendInfo> friends;
    if (!value.is_array())
        return friends;
    for (const Json &item : value) {
        // An exception from fromJson is not caught here, so it ends the whole list, unlike an item
        // that is not an object.
        if (item.is_object())
            friends.append(FriendInfo::fromJson(item));
    }
    return friends;
}

QString FriendInfo::displayName() const
{
    // The remark is tried first, then the single label that firstFilled picks; either is dropped
    // when it only repeats the accid.
    return personDisplayName(accid, firstFilled(serverDisplayName, nickname, alias), remark);
}

FriendRequestItem FriendRequestItem::fromJson(const Json &map, const Clock &clock)
{
    FriendRequestItem r;
    const auto id = readNumber(map, "id");
    // Throwing keeps the default 0 from passing for an id the server left out.
    if (!id)
        throw JsonParseError(QStringLiteral("id"), QStringLiteral("is missing"));
    r.id = *id;
    r.fromAccid = readText(map, "from_accid").value_or(QString());
    r.toAccid = readText(map, "to_accid").value_or(QString());
    r.message = readText(map, "message");
    r.status = readText(map, "status").value_or(QString());
    r.createdAt = readTime(map, "created_at").value_or(clock.nowMicros());
    r.nickname = readTrimmedText(map, "nickname");
    r.avatarUrl = readTrimmedText(map, "avatar_url");
    r.email = readTrimmedText(map, "email");
    r.remark = readTrimmedText(map, "remark");
    return r;
}

QString FriendRequestItem::applicantLabel() const
{
    // There is no comparison with the accid here, unlike in FriendInfo::displayName, so a nickname
    // equal to it is shown.
    for (const auto *label : {&remark, &nickname, &email}) {
        if (*label && !(*label)->trimmed().isEmpty())
            return (*label)->trimmed();
    }
    return kDefaultPersonName;
}

BlockedContact BlockedContact::fromJson(const Json &map)
{
    // The values follow the field order of the struct; swapping the two optional fields there
    // would still compile but mix them up.
    return {readText(map, "accid").value_or(QString()), readText(map, "nickname"), readText(map, "avatar_url")};
}

FriendMarkResult FriendMarkResult::fromJson(const Json &map)
{
    readText(map, "accid"); // must be a text when present
    return {readFlag(map, "starred"), readTrimmedText(map, "remark")};
}

} // namespace orvane
