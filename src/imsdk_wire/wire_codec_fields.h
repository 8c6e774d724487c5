#pragma once

// The machinery behind wire_codec's records: each record is a list of its members, written
// and read by the same list so that the two directions cannot drift apart.

#include "imsdk_wire/wire_codec.h"

#include <optional>
#include <tuple>
#include <type_traits>

namespace orvane::wire {

template<typename R, typename M>
struct Field
{
    const char *key;
    M R::*member;
};

template<typename R, typename M>
constexpr Field<R, M> field(const char *key, M R::*member)
{
    return {key, member};
}

template<typename T>
inline constexpr bool kIsOptional = false;
template<typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template<typename T>
void put(Json &json, const char *key, const T &value)
{
    if constexpr (kIsOptional<T>) {
        if (value)
            put(json, key, *value);
    } else if constexpr (std::is_enum_v<T>) {
        json[key] = std::underlying_type_t<T>(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        json[key] = value;
    } else {
        json[key] = toWire(value);
    }
}

template<typename R, typename... F>
Json write(const R &value, const std::tuple<F...> &fields)
{
    Json json = Json::object();
    std::apply([&](const auto &...f) { (put(json, f.key, value.*f.member), ...); }, fields);
    return json;
}

// Starts from a default record, so a missing member keeps its default whatever `out` held.
template<typename R, typename... F>
bool read(const Json &json, R &out, const std::tuple<F...> &fields)
{
    if (!json.is_object())
        return false;
    out = R{};
    return std::apply([&](const auto &...f) { return (wireMember(json, f.key, out.*f.member) && ...); }, fields);
}

} // namespace orvane::wire

// Defines toWire and fromWire of a record from its members, each given as
// ORVANE_WIRE_FIELD(member): the JSON key is the member's own name.
#define ORVANE_WIRE_FIELD(member) ::orvane::wire::field(#member, &Record::member)
#define ORVANE_WIRE_RECORD(Type, ...)                                                                                  \
    Json toWire(const Type &value)                                                                                     \
    {                                                                                                                  \
        using Record = Type;                                                                                           \
        return ::orvane::wire::write(value, std::tuple(__VA_ARGS__));                                                  \
    }                                                                                                                  \
    bool fromWire(const Json &json, Type &out)                                                                         \
    {                                                                                                                  \
        using Record = Type;                                                                                           \
        return ::orvane::wire::read(json, out, std::tuple(__VA_ARGS__));                                               \
    }
