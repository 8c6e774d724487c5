/*
 * Looks up wire methods by name in one table merged from all method groups, and gives them shared
 * helpers for parameters, conversation ownership and refusals.
 */
#include "imsdk_service/wire_methods.h"

#include "imsdk/nim_codes.h"

#include <map>

namespace orvane {

// Parameters that are no object, or a missing or null entry, give an empty map; a malformed entry
// gives nullopt.
std::optional<std::map<QString, qint64>> wireWipeMarks(const Json &params)
{
    std::map<QString, qint64> marks;
    const auto found = params.is_object() ? params.find("wipeMarks") : params.end();
    if (!params.is_object() || found == params.end() || found->is_null())
        return marks;
    if (!found->is_object())
        return std::nullopt;
    for (auto it = found->begin(); it != found->end(); ++it) {
        // One non-integer value, even 5.0, rejects the whole map.
        if (!it.value().is_number_integer())
            return std::nullopt;
        marks[qs(it.key())] = it.value().get<qint64>();
    }
    return marks;
}

WireAnswer wireBadParams() { return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("bad parameters")); }

WireAnswer wireForbidden(const QString &why) { return WireAnswer::failure(nimcode::kForbidden, why); }

bool wireOwnsConversation(const QString &account, const QString &conversationId)
{
    // Without the empty check, an empty account would match an id such as "|x", whose first
    // section is empty.
    return !account.isEmpty() && conversationId.section(QLatin1Char('|'), 0, 0) == account;
}

const WireMethod *findWireMethod(const QString &name)
{
    static const std::map<QString, WireMethod> table = [] {
        std::map<QString, WireMethod> all;
        for (const auto &group : {wireLoginMethods(), wireConversationMethods(), wireMessageMethods(),
                                  wireTeamMethods(), wireFileMethods()}) {
            // emplace skips a name already present, so the earlier group wins.
            for (const WireMethod &method : group)
                all.emplace(QString::fromLatin1(method.name), method);
        }
        return all;
    }();
    auto it = table.find(name);
    // The pointer stays valid until program exit, as the table is static and const.
    return it == table.end() ? nullptr : &it->second;
}

} // namespace orvane
