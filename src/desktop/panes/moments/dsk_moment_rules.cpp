/*
 * Turns the exception of a failed call into text for the user, choosing by the status a
 * CoreException carries.
 */
#include "desktop/panes/moments/dsk_moment_rules.h"

#include "core/transport/core_exception.h"
#include "core/base/redact.h"

namespace orvane {

QString dskMomentError(const std::exception_ptr &failure, const QString &fallback)
{
    // Rethrowing is how the stored exception's type is reached. A null pointer or another type
    // ends at the fallback.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const CoreException &error) {
        switch (error.status()) {
        case 401:
            return QStringLiteral("登录已失效，请重新登录");
        case 403:
            return QStringLiteral("无权执行该操作");
        case 404:
            return QStringLiteral("动态不存在或无权查看");
        case 413:
            return QStringLiteral("图片不能超过 10MB");
        case 415:
            return QStringLiteral("不支持的图片类型（jpg/png/webp/gif）");
        case 416:
        case 429:
            return QStringLiteral("请求过于频繁，请稍后再试。");
        default:
            break;
        }
        // A 409 with a message shows that message redacted; a 502 or a status of 0 gets the
        // fallback.
        if (error.status() >= 1 && error.status() <= 499) {
            const QString text = redact(error.message().trimmed());
            return text.isEmpty() ? fallback : text;
        }
    } catch (...) {
    }
    return fallback;
}

} // namespace orvane
