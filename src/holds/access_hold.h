#pragma once

#include "core/transport/kick_hub.h"
#include "core/base/time_source.h"

#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// What the main window shows instead of the application while the service holds the account.
struct AccessHold
{
    AccessHoldKind kind = AccessHoldKind::Kicked;
    QString message;                    // the reason shown on the hold page
    std::optional<Instant> expiresAt;   // the end of a lock, when the server gave one that reads
    std::optional<QString> accid;       // the banned account as the server named it

    // A ban or lock hold for a product-server failure that says so; none for anything else.
    static std::optional<AccessHold> fromException(const std::exception &failure);
    static std::optional<AccessHold> fromException(const std::exception_ptr &failure);
    // A ban hold when an IM kick's description names a ban.
    static std::optional<AccessHold> fromKickPayload(const std::optional<QString> &text);
    // The hold a kick notice stands for: same kind and message, no end and no account.
    static AccessHold fromKickNotice(const KickNotice &notice);

    bool operator==(const AccessHold &) const = default;
};

} // namespace orvane
