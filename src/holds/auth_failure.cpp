#include "holds/auth_failure.h"

#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"

namespace orvane {

AuthFailureKind classifyAuthFailure(const std::exception &failure)
{
    if (const auto *core = dynamic_cast<const CoreException *>(&failure)) {
        if (core->status() == 401)
            return AuthFailureKind::unauthorized;
        if (core->status() == 0 || core->cause() != CoreException::Cause::None)
            return AuthFailureKind::network;
        // A gateway answers with its upstream's failure in the message: outside text, judged
        // by the transport fingerprint because nothing else tells it apart.
        if (matchesTransportFingerprint(core->message()) || matchesTransportFingerprint(core->textForm()))
            return AuthFailureKind::network;
        return AuthFailureKind::other;
    }
    // Time limits and transport failures by their kind; anything from outside by its text.
    return looksLikeTransportFailure(failure) ? AuthFailureKind::network : AuthFailureKind::other;
}

AuthFailureKind classifyAuthFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return AuthFailureKind::other;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return classifyAuthFailure(e);
    } catch (...) {
        return AuthFailureKind::other;
    }
}

namespace {

BootDecision bootDecisionOf(AuthFailureKind kind)
{
    switch (kind) {
    case AuthFailureKind::unauthorized: return BootDecision::unauthorized;
    case AuthFailureKind::network: return BootDecision::offline;
    case AuthFailureKind::other: break;
    }
    return BootDecision::stay;
}

} // namespace

BootDecision decideBootRefresh(const std::exception &failure, bool sessionReplaced)
{
    return sessionReplaced ? BootDecision::ignore : bootDecisionOf(classifyAuthFailure(failure));
}

BootDecision decideBootRefresh(const std::exception_ptr &failure, bool sessionReplaced)
{
    return sessionReplaced ? BootDecision::ignore : bootDecisionOf(classifyAuthFailure(failure));
}

} // namespace orvane
