#pragma once

#include "core/transport/errors.h"
#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// A reply that does not have the shape its record needs (a text key holding a number, a
// missing required id). Deliberately not a CoreException: the server answered, its data is
// what is wrong.
class JsonParseError : public FormatException
{
public:
    JsonParseError(QString key, const QString &problem);
    const QString &key() const { return key_; }

private:
    QString key_;
};

// The value under the key, or null when the key is absent, holds JSON null, or the object
// is not an object at all: absent and null are alike everywhere in the server's JSON.
const Json *jsonMember(const Json &object, const char *key);

// Strict readers: absent or null gives none; a value of another JSON type fails the whole
// parse with JsonParseError naming the key.
std::optional<QString> readText(const Json &object, const char *key);
std::optional<qint64> readNumber(const Json &object, const char *key);
// A number field of int width; values beyond the int range are clamped.
std::optional<int> readIntNumber(const Json &object, const char *key);

// The integer part of a JSON number (toward zero), clamped to 64 bits; none for any other type.
std::optional<qint64> jsonInteger(const Json &value);
// Narrows to int, clamping at the ends of the range.
int clampToInt(qint64 value);

// Lenient readers: never fail.
// True only for the JSON boolean true.
bool readFlag(const Json &object, const char *key);
// The trimmed text when the value is a string whose trimmed form is not empty, else none.
std::optional<QString> readTrimmedText(const Json &object, const char *key);
// parseCoreTime of the value under the key.
std::optional<Instant> readTime(const Json &object, const char *key);

// The text form of any value: none for null; a string as it is; a number as its decimal
// text; true/false; arrays and objects as compact JSON. A structure nested deeper than
// anything a server sends fails with JsonParseError rather than recursing without bound.
std::optional<QString> jsonTextForm(const Json &value, const char *keyForErrors);

// The JSON type name used in parse failures ("a number", "an array", ...).
QString jsonTypeName(const Json &value);

} // namespace orvane
