/*
 * Parses the user's own profile, other users' cards, account limits and stickers, and derives the
 * names to show. Optional fields stay unset when their key is missing, so an unknown gender
 * differs from a gender of 0. One reader serves gender for both profile and card, but each applies
 * its own range rule.
 */
#include "core/records/profile_records.h"

#include "core/base/json_read.h"
#include "core/records/person_names.h"

namespace orvane {
namespace {

// A JSON integer as it is, another number truncated toward zero, anything else none.
std::optional<qint64> profileGenderOf(const Json &map)
{
    const Json *value = jsonMember(map, "gender");
    return value ? jsonInteger(*value) : std::nullopt;
}

} // namespace

ProfileInfo ProfileInfo::fromJson(const Json &map)
{
    ProfileInfo p;
    p.accid = readText(map, "accid").value_or(QString());
    p.nickname = readTrimmedText(map, "nickname");
    p.avatarUrl = readTrimmedText(map, "avatar_url");
    p.signature = readTrimmedText(map, "signature");
    // The own profile keeps any number, only clamped to int; the 0 to 2 check exists in UserCard
    // alone.
    if (const auto gender = profileGenderOf(map))
        p.gender = clampToInt(*gender);
    p.birthday = readTrimmedText(map, "birthday");
    p.region = readTrimmedText(map, "region");
    p.area = readTrimmedText(map, "area");
    return p;
}

QString ProfileInfo::displayName() const
{
    if (nickname && !nickname->trimmed().isEmpty())
        return nickname->trimmed();
    // An empty accid is what marks the signed-out state.
    return accid.isEmpty() ? QStringLiteral("未登录") : kDefaultPersonName;
}

UserCard UserCard::fromJson(const Json &map)
{
    UserCard c;
    c.accid = readText(map, "accid").value_or(QString());
    c.nickname = readText(map, "nickname");
    c.avatarUrl = readText(map, "avatar_url");
    c.sign = readText(map, "sign");
    c.email = readTrimmedText(map, "email");
    c.isFriend = readFlag(map, "friend");
    c.starred = readFlag(map, "starred");
    c.remark = readTrimmedText(map, "remark");
    // Truncation comes before the range check, so 1.9 is kept as 1, while 3 leaves the gender
    // unset.
    if (const auto gender = profileGenderOf(map); gender && *gender >= 0 && *gender <= 2)
        c.gender = int(*gender);
    return c;
}

QString UserCard::displayName() const { return personDisplayName(accid, nickname, remark); }

MyLimits MyLimits::fromJson(const Json &map)
{
    MyLimits limits;
    const Json *level = jsonMember(map, "level");
    if (!level || !level->is_object())
        return limits;
    const Json *days = jsonMember(*level, "pc_days");
    // Missing and unusable values both become 0, which fails the test below and leaves pcDays
    // unset. A value of 30.7 gives 30, and 0.5 gives none.
    const qint64 value = days ? jsonInteger(*days).value_or(0) : 0;
    if (value >= 1)
        limits.pcDays = clampToInt(value);
    return limits;
}

std::optional<StickerItem> StickerItem::tryParse(const Json &value)
{
    const Json *id = jsonMember(value, "id");
    const Json *url = jsonMember(value, "url");
    if (!id || !id->is_number() || !url || !url->is_string())
        return std::nullopt;
    // The is_number check above must stay ahead of this dereference, since jsonInteger gives none
    // for a text id.
    StickerItem item{*jsonInteger(*id), jsonText(*url)};
    if (item.url.isEmpty())
        return std::nullopt;
    return item;
}

QList<StickerItem> parseStickerList(const Json &value)
{
    QList<StickerItem> out;
    if (!value.is_array())
        return out;
    for (const Json &entry : value) {
        // An unusable entry is left out without failing the others; repeated stickers are kept.
        if (auto item = StickerItem::tryParse(entry))
            out.append(std::move(*item));
    }
    return out;
}

std::optional<QString> selfAccountLine(const std::optional<QString> &email)
{
    if (!email || email->trimmed().isEmpty())
        return std::nullopt;
    return email->trimmed();
}

} // namespace orvane
