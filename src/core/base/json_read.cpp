/*
 * Reads typed values from the members of parsed JSON objects. The member readers look keys up
 * through jsonMember(), so an absent member and a null one give the same result. After that they
 * differ: readText() and the number readers throw JsonParseError on a value of the wrong type,
 * while readFlag(), readTrimmedText() and readTime() give false or none. jsonTextForm() turns a
 * whole value into text and checks its nesting before writing it out.
 */
#include "core/base/json_read.h"

#include "core/base/core_time.h"

#include <cmath>
#include <limits>
#include <vector>

namespace orvane {
namespace {

// Deeper JSON than this is refused where it would have to be written out as text.
constexpr int kJsonReadMaxTextDepth = 256;

// Depth counts containers, with the root at 1: [[5]] passes a limit of 2 and fails a limit of 1.
// Only containers are queued as children, so a long flat array adds nothing to the list.
bool jsonReadNestedWithin(const Json &root, int limit)
{
    // Iterative walk: the point is not to recurse over hostile input.
    std::vector<std::pair<const Json *, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        if (depth > limit)
            return false;
        for (const Json &child : *value)
            if (child.is_structured())
                pending.emplace_back(&child, depth + 1);
    }
    return true;
}

} // namespace

// The base class is initialised before key_, so the message is built while key still holds its
// text.
JsonParseError::JsonParseError(QString key, const QString &problem)
    : FormatException(QStringLiteral("\"%1\" %2").arg(key, problem)), key_(std::move(key))
{
}

QString jsonTypeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::boolean: return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return QStringLiteral("a number");
    case Json::value_t::string: return QStringLiteral("a text");
    case Json::value_t::array: return QStringLiteral("an array");
    case Json::value_t::object: return QStringLiteral("an object");
    case Json::value_t::binary: return QStringLiteral("binary data");
    case Json::value_t::discarded: return QStringLiteral("nothing");
    }
    return QStringLiteral("an unknown value");
}

// The result points into the object, so it is valid only while that object lives unchanged.
const Json *jsonMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0, and values out of
// range stop at the nearest limit.
std::optional<qint64> jsonInteger(const Json &value)
{
    // is_number_integer() also holds for unsigned values, so this test must come first; otherwise
    // a number above 2^63 - 1 would miss the limit below.
    if (value.is_number_unsigned()) {
        const quint64 u = value.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (std::isnan(d))
            return 0;
        // 2^63 is exactly representable; anything at or beyond it saturates.
        if (d >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        // -2^63 itself fits a qint64, so only smaller values are cut off here, while the upper
        // test includes its bound.
        if (d < -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return std::nullopt;
}

int clampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

std::optional<QString> readText(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw JsonParseError(QString::fromUtf8(key), QStringLiteral("holds %1 where a text belongs").arg(jsonTypeName(*value)));
    return qs(value->get_ref<const std::string &>());
}

std::optional<qint64> readNumber(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    if (auto n = jsonInteger(*value))
        return n;
    throw JsonParseError(QString::fromUtf8(key), QStringLiteral("holds %1 where a number belongs").arg(jsonTypeName(*value)));
}

// Out-of-range numbers are clamped, not refused: 3000000000 reads as 2147483647.
std::optional<int> readIntNumber(const Json &object, const char *key)
{
    if (auto n = readNumber(object, key))
        return clampToInt(*n);
    return std::nullopt;
}

// Only a JSON true counts; the number 1 and the text "true" both read as false.
bool readFlag(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A blank text is treated as absent, so a returned text is never empty.
std::optional<QString> readTrimmedText(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    QString text = qs(value->get_ref<const std::string &>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<Instant> readTime(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    return value ? parseCoreTime(*value) : std::nullopt;
}

std::optional<QString> jsonTextForm(const Json &value, const char *keyForErrors)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return std::nullopt;
    case Json::value_t::string: return qs(value.get_ref<const std::string &>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<qint64>());
    // Read as unsigned to keep values above 2^63 - 1 exact, where jsonInteger() would clamp them.
    case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
    default: break;
    }
    // dump() recurses into nested values, so the depth is measured without recursion first. The
    // key serves only to name the value in the error.
    if (value.is_structured() && !jsonReadNestedWithin(value, kJsonReadMaxTextDepth))
        throw JsonParseError(QString::fromUtf8(keyForErrors), QStringLiteral("is nested too deeply"));
    // Floats, arrays and objects: their compact JSON text; invalid UTF-8 is replaced, not thrown.
    return qs(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace orvane
