#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

inline const QString kDefaultLocationTitle = QStringLiteral("我的位置");

// A shared place.
struct ChatLocation
{
    double lat = 0;
    double lng = 0;
    QString title;
    std::optional<QString> address;
    // "precise" or "approximate", only on a position from the device locator; never written.
    std::optional<QString> accuracy;

    // "lat", "lng", "title", then the trimmed "address" when it is not blank.
    Json toJson() const;

    bool operator==(const ChatLocation &) const = default;
};

// None unless the value is an object whose "lat" and "lng" are finite numbers (or texts
// holding one). The title defaults to "我的位置" and is cut to 120 code units, the address
// to 255. Never fails.
std::optional<ChatLocation> parseLocationMap(const Json &value);

} // namespace orvane
