#pragma once

#include "core/base/json.h"

#include <QString>
#include <exception>

namespace orvane {

inline const QString kNetworkUnavailableText = QStringLiteral("网络不可用，请检查网络后重试");

// The user text of any failure.
QString presentError(const std::exception &failure);
QString presentError(const std::exception_ptr &failure);

// True for network and transport failures, also when wrapped in a CoreException: decided by
// the failure's kind; only a failure of a kind from outside the program is judged by its text.
bool looksLikeTransportFailure(const std::exception &failure);
bool looksLikeTransportFailure(const std::exception_ptr &failure);

// True when trying the same call again may succeed: no usable reply (status 0, a transport
// failure, no answer in time) or 503.
bool coreFailureWorthRetry(const std::exception &failure);
bool coreFailureWorthRetry(const std::exception_ptr &failure);

// True when the transport fingerprint is found in the text. Only for failure texts that come
// from outside the program (another library's failure, a host channel's message); the
// program's own failures carry their kind.
bool matchesTransportFingerprint(const QString &text);

} // namespace orvane
