#pragma once

#include "core/records/auth_records.h"

#include <functional>

namespace orvane {

using SignedInCallback = std::function<void(const SessionInfo &)>;

inline const QString kSignedInSessionIncomplete = QStringLiteral("signed-in session requires accid and token");

// Hands a signed-in session to the caller's continuation. A session without an account id or
// a token (blank counts as missing) fails with StateError and the callback never runs.
void enterSignedInSession(const SignedInCallback &callback, const SessionInfo &session);

} // namespace orvane
