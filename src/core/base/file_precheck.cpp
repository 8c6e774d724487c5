/*
 * Chooses the user text for a failed file check: the fixed too-large text for a host's oversized
 * report or a failure that has no text, otherwise what presentError() gives. The exception_ptr
 * overload unwraps its pointer and leaves the choice to the other one.
 */
#include "core/base/file_precheck.h"

#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

namespace orvane {

QString filePrecheckMessage(const std::exception &failure)
{
    if (auto *channel = dynamic_cast<const HostChannelException *>(&failure)) {
        const QString m = channel->channelMessage().value_or(QString()).trimmed();
        // The host reports an oversized file with a bare or a short message.
        if (m.isEmpty() || m == QStringLiteral("文件过大") || m == kFileTooLargeText)
            return kFileTooLargeText;
    }
    const QString t = presentError(failure);
    if (!t.isEmpty() && t != QStringLiteral("文件过大"))
        return t;
    return kFileTooLargeText;
}

QString filePrecheckMessage(const std::exception_ptr &failure)
{
    if (!failure)
        return kFileTooLargeText;
    try {
        // An exception_ptr gives no direct access to its exception, so it is rethrown and caught
        // by type.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return filePrecheckMessage(e);
    } catch (...) {
        return kFileTooLargeText;
    }
}

} // namespace orvane
