/*
 * Reads contact tags leniently from JSON and drops the reserved one in a separate step: parsing
 * keeps it, so a list meant for display must go through visibleContactTags.
 */
#include "core/records/contact_tag.h"

#include "core/base/json_read.h"

namespace orvane {
namespace {

qint64 contactTagInteger(const Json &map, const char *key)
{
    const Json *value = jsonMember(map, key);
    return value ? jsonInteger(*value).value_or(0) : 0;
}

} // namespace

ContactTag ContactTag::fromJson(const Json &map)
{
    ContactTag tag;
    tag.id = contactTagInteger(map, "id");
    if (const Json *name = jsonMember(map, "name"))
        tag.name = jsonText(*name);
    // Read as 64 bits and then clamped, so a count too large for int does not wrap.
    tag.memberCount = clampToInt(contactTagInteger(map, "member_count"));
    return tag;
}

QList<ContactTag> parseContactTagList(const Json &value)
{
    QList<ContactTag> tags;
    if (!value.is_array())
        return tags;
    for (const Json &item : value) {
        if (item.is_object())
            tags.append(ContactTag::fromJson(item));
    }
    return tags;
}

bool isReservedContactTagName(const QString &name)
{
    // Names are stored untrimmed; without the trim, a reserved name with spaces around it would
    // reach the screen.
    return name.trimmed() == QString::fromUtf8(kReservedContactTagName);
}

QList<ContactTag> visibleContactTags(const QList<ContactTag> &tags)
{
    QList<ContactTag> visible;
    for (const ContactTag &tag : tags) {
        if (!isReservedContactTagName(tag.name))
            visible.append(tag);
    }
    return visible;
}

} // namespace orvane
