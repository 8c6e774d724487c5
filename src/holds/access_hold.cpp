/*
 * Turns failures and kick messages into the hold to show, or none where they stand for no hold.
 * Failures are judged by their code, with details read from the data they carry; kick payloads are
 * judged by their text, and a kick notice always converts.
 */
#include "holds/access_hold.h"

#include "core/transport/core_exception.h"
#include "core/base/core_time.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

std::optional<QString> holdDataText(const CoreException &failure, const char *key)
{
    // Without data each detail is absent, and the reason falls back to the failure's own message.
    if (!failure.data())
        return std::nullopt;
    return readTrimmedText(*failure.data(), key);
}

} // namespace

std::optional<AccessHold> AccessHold::fromException(const std::exception &failure)
{
    const auto *core = dynamic_cast<const CoreException *>(&failure);
    if (!core)
        return std::nullopt;
    // An empty optional equals neither string, so a failure without a code ends at the final none.
    const std::optional<QString> code = jsonTextForm(core->code());
    if (code == QStringLiteral("USER_BANNED"))
        return AccessHold{AccessHoldKind::Banned, holdDataText(*core, "reason").value_or(core->message()),
                          std::nullopt, holdDataText(*core, "accid")};
    if (code == QStringLiteral("USER_LOCKED")) {
        std::optional<Instant> end;
        // A lock without expires_at is still reported as a lock, just with no end.
        if (const auto text = holdDataText(*core, "expires_at"))
            end = parseCoreTimeText(*text);
        return AccessHold{AccessHoldKind::Locked, holdDataText(*core, "reason").value_or(core->message()), end,
                          std::nullopt};
    }
    return std::nullopt;
}

std::optional<AccessHold> AccessHold::fromException(const std::exception_ptr &failure)
{
    if (!failure)
        return std::nullopt;
    // An exception_ptr cannot be inspected directly. Catching the rethrown exception by reference
    // keeps its dynamic type, which the cast in the other overload depends on.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return fromException(e);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<AccessHold> AccessHold::fromKickPayload(const std::optional<QString> &text)
{
    if (auto message = banMessageOfKickPayload(text))
        return AccessHold{AccessHoldKind::Banned, *message, std::nullopt, std::nullopt};
    return std::nullopt;
}

AccessHold AccessHold::fromKickNotice(const KickNotice &notice)
{
    return AccessHold{notice.kind, notice.message, std::nullopt, std::nullopt};
}

} // namespace orvane
