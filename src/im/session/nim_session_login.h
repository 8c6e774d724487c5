#pragma once

#include "core/records/auth_records.h"
#include "imsdk/nim_login.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The IM service's dynamic-token authentication, chosen by the build setting "2".
inline constexpr int kNimAuthDynamicToken = 2;

// The authentication type a build setting names: 2 for "2" (blanks ignored), else none,
// which leaves the SDK's static-token default.
std::optional<int> nimLoginAuthTypeFrom(const QString &setting);
// The same for this build's setting (ORVANE_NIM_LOGIN_AUTH_TYPE; empty unless configured).
std::optional<int> nimLoginAuthTypeFromDefine();

// The sign-in option: offline on for an offline sign-in, the authentication type when one is
// given; everything else is left to the SDK.
NimLoginOption nimLoginOptionFor(std::optional<int> authType, bool offlineMode);
NimLoginOption nimLoginOption(bool offlineMode);

// Supplies an IM credential; with refresh true it asks the product server for a new token.
using NimCredentialSupplier = std::function<QCoro::Task<NimLoginCredential>(bool refresh)>;
// Signs in with the credential; fails on any failure.
using NimLoginAction = std::function<QCoro::Task<void>(NimLoginCredential)>;

// Signs in with the first credential; when that fails because the IM service calls the
// token invalid and refreshing is allowed, asks once for a new credential and signs in once
// more. Answers the credential that signed in; never retries twice.
QCoro::Task<NimLoginCredential> loginWithInvalidTokenHeal(NimCredentialSupplier credentials, NimLoginAction login,
                                                          bool allowRefresh);

} // namespace orvane
