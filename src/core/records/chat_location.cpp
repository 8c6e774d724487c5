/*
 * Converts shared places between JSON and ChatLocation. Reading insists on both coordinates but is
 * lenient with the texts, which it trims before cutting; writing applies no length limit of its
 * own.
 */
#include "core/records/chat_location.h"

#include "core/base/json_read.h"
#include "core/base/text_cut.h"

#include <cmath>

namespace orvane {
namespace {

std::optional<double> locationCoordinate(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    double d = 0;
    if (value->is_number()) {
        d = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        d = qs(value->get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // "NaN" and "Infinity" parse as numbers but are no place, and cannot be written back.
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

Json ChatLocation::toJson() const
{
    Json out = Json::object();
    out["lat"] = lat;
    out["lng"] = lng;
    out["title"] = utf8(title);
    if (address) {
        const QString trimmed = address->trimmed();
        if (!trimmed.isEmpty())
            out["address"] = utf8(trimmed);
    }
    return out;
}

std::optional<ChatLocation> parseLocationMap(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto lat = locationCoordinate(value, "lat");
    const auto lng = locationCoordinate(value, "lng");
    // Tests presence, not value, so a coordinate of 0 is kept.
    if (!lat || !lng)
        return std::nullopt;
    ChatLocation location;
    location.lat = *lat;
    location.lng = *lng;
    const Json *titleValue = jsonMember(value, "title");
    const QString title = titleValue ? jsonText(*titleValue).trimmed() : QString();
    // A title of blanks gets the default too; one of 130 code units is cut to the limit of 120.
    location.title = title.isEmpty() ? kDefaultLocationTitle : cutToCodeUnits(title, 120);
    const Json *addressValue = jsonMember(value, "address");
    const QString address = addressValue ? jsonText(*addressValue).trimmed() : QString();
    // A blank address stays unset, so toJson leaves the key out instead of writing an empty text.
    if (!address.isEmpty())
        location.address = cutToCodeUnits(address, 255);
    return location;
}

} // namespace orvane
