#pragma once

#include <QString>

namespace orvane {

// Masks secrets in a log line: the value after token, secret, password, authorization or
// bearer (as "key: v", "key=v", JSON "key":"v", "Bearer v", "Authorization: Bearer v"),
// and every run of 32 or more hexadecimal digits.
QString redact(const QString &text);

} // namespace orvane
