#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One account near the user.
struct RadarPerson
{
    QString accid;
    std::optional<QString> name;
    std::optional<QString> avatar;
    qint64 distanceM = 0; // metres

    bool operator==(const RadarPerson &) const = default;
};

// The answer of one nearby query.
struct RadarNearby
{
    QList<RadarPerson> items;

    // Items without an account id are skipped; a wrongly typed "name" or "avatar" of a kept
    // item fails the whole parse with JsonParseError.
    static RadarNearby fromData(const Json &map);

    bool operator==(const RadarNearby &) const = default;
};

} // namespace orvane
