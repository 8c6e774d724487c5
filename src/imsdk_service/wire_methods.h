#pragma once

// The method table of WireSession, split by group; only the session's own files include it.

#include "imsdk/nim_result.h"
#include "imsdk_wire/nim_op.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

#include <QString>
#include <map>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvane {

class ImServiceSide;

// One request of a signed-in session as a method sees it.
struct WireCall
{
    ImServiceSide &service;
    QString account;
    QString clientId;
    const Json &params;
};

using WireHandler = WireAnswer (*)(const WireCall &call);

struct WireMethod
{
    const char *name;
    NimOp op; // the operation whose service limit the method counts against
    WireHandler handler;
};

using WireMethods = std::vector<WireMethod>;

// The groups of the table (wire_methods_*.cpp).
WireMethods wireLoginMethods();
WireMethods wireConversationMethods();
WireMethods wireMessageMethods();
WireMethods wireTeamMethods();
WireMethods wireFileMethods();

// The method of that name; null for an unknown one.
const WireMethod *findWireMethod(const QString &name);

// A member that must be there, of the right shape.
template<typename T>
bool wireNeed(const Json &params, const char *key, T &out)
{
    const auto found = params.find(key);
    return found != params.end() && !found->is_null() && fromWire(*found, out);
}

// A member that may be missing (then `out` keeps its value).
template<typename T>
bool wireMay(const Json &params, const char *key, T &out)
{
    return wireMember(params, key, out);
}

// The `wipeMarks` of a sync's params: the memory-wipe mark the client applied last, by team
// id (an object of whole numbers); empty when absent, none when malformed.
std::optional<std::map<QString, qint64>> wireWipeMarks(const Json &params);

WireAnswer wireBadParams();
WireAnswer wireForbidden(const QString &why);

// True when the conversation id belongs to the account: its first "|" part is the account.
bool wireOwnsConversation(const QString &account, const QString &conversationId);

template<typename T>
Json wireJson(const T &value)
{
    if constexpr (std::is_arithmetic_v<T>)
        return Json(value);
    else
        return toWire(value);
}

template<typename T>
WireAnswer wireAnswerOf(const NimResult<T> &result)
{
    if (!result.ok())
        return WireAnswer::failure(result.code, result.desc.value_or(QString()));
    if constexpr (std::is_same_v<T, std::monostate>)
        return WireAnswer::success();
    else
        return WireAnswer::success(result.data ? wireJson(*result.data) : Json());
}

} // namespace orvane
