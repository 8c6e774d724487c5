/*
 * Builds the failures of product-server calls, either from a reply's status or from a cause with
 * status 0, and folds foreign exceptions into the second form.
 */
#include "core/transport/core_exception.h"

namespace orvane {

CoreException::CoreException(qint64 status, QString message, std::optional<Json> code, std::optional<Json> data)
    : Failure(std::move(message)), status_(status), code_(std::move(code)), data_(std::move(data))
{
}

CoreException::CoreException(Cause cause, QString message) : Failure(std::move(message)), status_(0), cause_(cause)
{
}

// Only the cause and the text survive, so the kind must be tested here. A CoreException should be
// rethrown instead, as it would lose its status, code and data.
CoreException CoreException::wrapping(const std::exception &failure)
{
    const bool transport =
        dynamic_cast<const TransportFailure *>(&failure) || dynamic_cast<const TimeoutException *>(&failure);
    const bool tooLarge = dynamic_cast<const TooLargeFailure *>(&failure);
    return CoreException(transport ? Cause::Transport : tooLarge ? Cause::TooLarge : Cause::None, failureText(failure));
}

QString CoreException::textForm() const
{
    // presentError unwraps this exact shape, so change both together.
    return QStringLiteral("CoreException(%1, %2)").arg(status_).arg(message());
}

DeviceVerifyRequiredException::DeviceVerifyRequiredException(QString message, std::optional<Json> data,
                                                             std::optional<qint64> actionId)
    : CoreException(403, std::move(message), Json("CODE_DEVICE_VERIFY_REQUIRED"), std::move(data)),
      actionId_(actionId)
{
}

} // namespace orvane
