#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>

namespace orvane {

// A named group of friends the user keeps on the server ("分组标签").
struct ContactTag
{
    qint64 id = 0;
    QString name; // as the server sent it, untrimmed
    int memberCount = 0;

    // Never fails: odd values fall back to 0 and an empty name.
    static ContactTag fromJson(const Json &map);

    bool operator==(const ContactTag &) const = default;
};

// A reply that is a JSON array of tags: its object items in order, others skipped; any other
// reply gives an empty list.
QList<ContactTag> parseContactTagList(const Json &value);

// The server keeps an internal tag of this name for hidden conversations; it is never shown.
inline constexpr char kReservedContactTagName[] = "隐藏会话";
bool isReservedContactTagName(const QString &name);
// The tags a screen may show: the reserved tag left out, the rest in their order.
QList<ContactTag> visibleContactTags(const QList<ContactTag> &tags);

} // namespace orvane
