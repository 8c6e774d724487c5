/*
 * Words a failure for the user, using the fallback when presentError gives only blanks.
 */
#include "friends/friend_failure_text.h"

#include "core/transport/core_failures.h"

namespace orvane {

QString friendFailureText(const std::exception_ptr &failure, const QString &fallback)
{
    const QString text = presentError(failure).trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace orvane
