#pragma once

#include "sensitive/security_event.h"

#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// The security event a failed call of the sign-in, reset or send-code flow stands for
// (`kind` "login", "reset" or "send_code"); none for anything else, a transport failure included.
std::optional<AuthFailureEvent> classifySecurityFailure(const QString &kind, const std::exception &error);

// Whether the reset form's refusal text is about a too weak new password.
bool isLocalWeakPassword(const QString &message);

} // namespace orvane
