#include "core/records/radar_records.h"

#include "core/base/json_read.h"

#include <cmath>

namespace orvane {
namespace {

// A number rounded to the nearest integer, halves away from zero; anything else is 0.
qint64 radarRoundedNumber(const Json *value)
{
    if (!value || !value->is_number())
        return 0;
    if (value->is_number_float())
        return jsonInteger(Json(std::round(value->get<double>()))).value_or(0);
    return jsonInteger(*value).value_or(0);
}

} // namespace

RadarNearby RadarNearby::fromData(const Json &map)
{
    // "radius" and "ttl" also come with the answer; the screen has no use for them.
    RadarNearby nearby;
    const Json *items = jsonMember(map, "items");
    if (!items || !items->is_array())
        return nearby;
    for (const Json &item : *items) {
        const Json *accid = jsonMember(item, "accid");
        if (!accid || !accid->is_string() || jsonText(*accid).isEmpty())
            continue;
        RadarPerson person;
        person.accid = jsonText(*accid);
        person.distanceM = radarRoundedNumber(jsonMember(item, "distance_m"));
        person.name = readText(item, "name");
        person.avatar = readText(item, "avatar");
        nearby.items.append(std::move(person));
    }
    return nearby;
}

} // namespace orvane
