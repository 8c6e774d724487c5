/*
 * Makes the IM sign-in option from a build setting and the offline flag, and runs a sign-in that
 * may swap its token once. The sign-in helper reaches credentials and SDK only through the two
 * callables it is given and keeps no state.
 */
#include "im/session/nim_session_login.h"

#include "im/session/nim_session_support.h"

#include <exception>

#ifndef ORVANE_NIM_LOGIN_AUTH_TYPE
#define ORVANE_NIM_LOGIN_AUTH_TYPE ""
#endif

namespace orvane {

std::optional<int> nimLoginAuthTypeFrom(const QString &setting)
{
    if (setting.trimmed() == QStringLiteral("2"))
        return kNimAuthDynamicToken;
    return std::nullopt;
}

std::optional<int> nimLoginAuthTypeFromDefine()
{
    return nimLoginAuthTypeFrom(QStringLiteral(ORVANE_NIM_LOGIN_AUTH_TYPE));
}

NimLoginOption nimLoginOptionFor(std::optional<int> authType, bool offlineMode)
{
    NimLoginOption option;
    // Set only when true; otherwise the option keeps its own default.
    if (offlineMode)
        option.offline = true;
    option.authType = authType;
    return option;
}

NimLoginOption nimLoginOption(bool offlineMode) { return nimLoginOptionFor(nimLoginAuthTypeFromDefine(), offlineMode); }

QCoro::Task<NimLoginCredential> loginWithInvalidTokenHeal(NimCredentialSupplier credentials, NimLoginAction login,
                                                          bool allowRefresh)
{
    // Outside the try, so a failure to obtain the first credential goes straight to the caller
    // without a refresh.
    const NimLoginCredential first = co_await credentials(false);
    std::exception_ptr failure;
    try {
        co_await login(first);
        co_return first;
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler; the second
        // attempt has to run after it.
        failure = std::current_exception();
    }
    if (!allowRefresh || !isInvalidNimToken(failure))
        std::rethrow_exception(failure);
    const NimLoginCredential fresh = co_await credentials(true);
    co_await login(fresh);
    co_return fresh;
}

} // namespace orvane
