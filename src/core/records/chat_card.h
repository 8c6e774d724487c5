#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

// A shared contact ("contact") or team ("team") card carried by a message.
struct ChatCard
{
    QString type;
    std::optional<QString> teamId; // only on a team card, at most 64 code units
    std::optional<QString> accid;  // only on a contact card, at most 64 code units
    std::optional<QString> name;   // at most 128 code units
    std::optional<QString> avatar; // at most 512 code units

    bool isTeam() const { return type == QLatin1String("team"); }
    // "[联系人] Ann", "[群卡片] 群名", "[卡片消息]": the card's one-line text in lists.
    QString preview() const;

    // None for anything that is not a well-formed card; never fails.
    static std::optional<ChatCard> fromJson(const Json &value);
    // The wire form: "type", then the non-blank ids, name and avatar.
    Json toJson() const;

    bool operator==(const ChatCard &) const = default;
};

} // namespace orvane
