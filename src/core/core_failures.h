#pragma once

#include "core/json.h"

#include <QString>
#include <exception>

namespace orvane {

inline const QString kNetworkUnavailableText = QStringLiteral("网络不可用，请检查网络后重试");

// The user text of any failure.
QString presentError(const std::exception &failure);
QString presentError(const std::exception_ptr &failure);

// True for network and transport failures, also when wrapped in a CoreException.
bool looksLikeTransportFailure(const std::exception &failure);
bool looksLikeTransportFailure(const std::exception_ptr &failure);

// True when trying the same call again may succeed.
bool coreFailureWorthRetry(const std::exception &failure);
bool coreFailureWorthRetry(const std::exception_ptr &failure);

// True when the transport fingerprint is found in the text.
bool matchesTransportFingerprint(const QString &text);

// The integer of a JSON value: integers unchanged, other numbers truncated, anything else 0.
qint64 readJsonInt(const Json &value);

} // namespace orvane
