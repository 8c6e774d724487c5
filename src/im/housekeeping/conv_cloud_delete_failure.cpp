/*
 * Sorts failures of the delete steps into absent, worth retrying and already done. The type is
 * found by rethrowing the exception pointer and catching it, and the rest is read from the
 * failure's text. The public predicates test for null before they rethrow, which
 * std::rethrow_exception requires.
 */
#include "im/housekeeping/conv_cloud_delete_failure.h"

#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

#include <QRegularExpression>
#include <optional>

namespace orvane {
namespace {

// The status of a product-server failure; none for any other failure.
std::optional<qint64> cloudDeleteCoreStatus(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return core.status();
    } catch (...) {
        return std::nullopt;
    }
}

bool cloudDeleteIsTimeout(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutException &) {
        return true;
    } catch (const TransportFailure &transport) {
        return transport.kind() == TransportFailure::Kind::Timeout;
    } catch (...) {
        return false;
    }
}

} // namespace

QString cloudFailureCode(const std::exception_ptr &failure)
{
    // Static, so the pattern is compiled once. A text with "code=404" gives "404"; a failure
    // without digits after "code=" gives "unknown".
    static const QRegularExpression code(QStringLiteral(R"(code=(\d+))"));
    const QRegularExpressionMatch match = code.match(failureText(failure));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("unknown");
}

bool cloudDeleteIsAbsent(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    if (cloudFailureCode(failure) == QLatin1String("191006"))
        return true;
    const QString text = failureText(failure).toLower();
    return text.contains(QStringLiteral("不存在")) || text.contains(QStringLiteral("not exist"));
}

bool cloudDeleteIsNetwork(const std::exception_ptr &failure)
{
    // Absence is tested first, so a failure that says the conversation is gone is not retried,
    // whatever its type.
    if (!failure || cloudDeleteIsAbsent(failure))
        return false;
    // An empty optional never equals 0, so failures from outside the product server do not pass
    // this comparison.
    if (cloudDeleteIsTimeout(failure) || cloudDeleteCoreStatus(failure) == 0)
        return true;
    return looksLikeTransportFailure(failure);
}

bool coreHideAlreadyDone(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    const std::optional<qint64> status = cloudDeleteCoreStatus(failure);
    // Comes before the text test: a time-out proves nothing about the server's state, even if its
    // text happens to contain "not exist".
    if (status == 0 || cloudDeleteIsTimeout(failure) || looksLikeTransportFailure(failure))
        return false;
    return status == 404 || cloudDeleteIsAbsent(failure);
}

} // namespace orvane
