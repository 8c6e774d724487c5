/*
 * Reads members of the JSON body and the query for the routes, leniently or strictly. The lenient
 * readers fall back to a default, while the strict ones throw a DevRefusal that ends the route
 * with a 400. Each require reader of the body builds on its optional twin, so the type check is in
 * one place.
 */
#include "devserver/server/dev_request.h"

#include "core/base/json_read.h"
#include "devserver/server/dev_reply.h"

namespace orvane {

namespace {

// The pointer leads into `body`, so it holds only while the body is left unchanged.
const Json *devMember(const Json &body, const char *key)
{
    if (!body.is_object())
        return nullptr;
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void devBadParameter() { throw DevRefusal(400, kDevBadParameterText); }

} // namespace

QString DevRequest::text(const char *key) const
{
    const Json *value = devMember(body, key);
    return value ? jsonText(*value) : QString();
}

qint64 DevRequest::integer(const char *key, qint64 fallback) const
{
    const Json *value = devMember(body, key);
    // A member that jsonInteger cannot read gives the fallback as well, not a refusal.
    return value ? jsonInteger(*value).value_or(fallback) : fallback;
}

QString DevRequest::requireText(const char *key) const
{
    const auto value = optionalText(key);
    if (!value)
        devBadParameter();
    return *value;
}

std::optional<QString> DevRequest::optionalText(const char *key) const
{
    // No body at all counts as an absent member, but an array or a bare text is refused here;
    // devMember alone would report it as absent.
    if (!body.is_null() && !body.is_object())
        devBadParameter();
    const Json *value = devMember(body, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        devBadParameter();
    return jsonText(*value);
}

qint64 DevRequest::requireInteger(const char *key) const
{
    const auto value = optionalInteger(key);
    if (!value)
        devBadParameter();
    return *value;
}

std::optional<qint64> DevRequest::optionalInteger(const char *key) const
{
    if (!body.is_null() && !body.is_object())
        devBadParameter();
    const Json *value = devMember(body, key);
    if (!value)
        return std::nullopt;
    // Whole numbers only: 1.5 is no id.
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // The range test comes before the cast, which is undefined for a double that qint64 cannot
        // hold. 3.0 passes as 3; 1.5 casts to 1, differs and is refused.
        if (d > -9.0e18 && d < 9.0e18 && d == double(qint64(d)))
            return qint64(d);
    }
    devBadParameter();
}

std::optional<bool> DevRequest::optionalFlag(const char *key) const
{
    if (!body.is_null() && !body.is_object())
        devBadParameter();
    const Json *value = devMember(body, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        devBadParameter();
    return value->get<bool>();
}

qint64 DevRequest::requireQueryInteger(const QString &key) const
{
    bool ok = false;
    // A missing key reads as an empty text, which does not convert, so it is refused like a
    // malformed number.
    const qint64 value = queryText(key).trimmed().toLongLong(&ok);
    if (!ok)
        devBadParameter();
    return value;
}

} // namespace orvane
