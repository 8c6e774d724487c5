#pragma once

#include <QString>
#include <exception>

namespace orvane {

// The user text of a failure, trimmed; the operation's own text when that is empty.
QString friendFailureText(const std::exception_ptr &failure, const QString &fallback);

} // namespace orvane
