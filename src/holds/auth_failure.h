#pragma once

#include <exception>

namespace orvane {

enum class AuthFailureKind { unauthorized, network, other };

// What the quiet token refresh does after a failure.
enum class BootDecision {
    unauthorized, // sign out
    offline,      // enter offline mode
    stay,         // keep the state
    ignore,       // the kick that replaced the session arrives on its own
};

AuthFailureKind classifyAuthFailure(const std::exception &failure);
AuthFailureKind classifyAuthFailure(const std::exception_ptr &failure);

BootDecision decideBootRefresh(const std::exception &failure, bool sessionReplaced);
BootDecision decideBootRefresh(const std::exception_ptr &failure, bool sessionReplaced);

} // namespace orvane
