/*
 * Turns a caught failure into text for the user. Core failures are worded by status, and server
 * text is masked before it is shown.
 */
#include "friends/friendly_error.h"

#include "core/base/redact.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"

namespace orvane {
namespace {

QString serverText(const CoreException &failure)
{
    // Trimmed again after masking, so that a text left blank counts as empty for the fallback.
    return redact(failure.message().trimmed()).trimmed();
}

QString orFixed(const QString &text, const QString &fixed)
{
    return text.isEmpty() ? fixed : text;
}

// A 404 with a blank message gives the fixed text, otherwise the server's words. A 401 ignores the
// server text, and a 429 puts its text after the fixed sentence.
QString coreFriendlyError(const CoreException &failure)
{
    switch (failure.status()) {
    case 400:
        return orFixed(serverText(failure), QStringLiteral("请求参数有误"));
    case 401:
        return QStringLiteral("登录已失效，请重新登录");
    case 404:
        return orFixed(serverText(failure), QStringLiteral("用户或好友不存在"));
    case 414:
    case 416:
    case 429:
    case 500:
        return QStringLiteral("请求过于频繁，请稍后再试。") + serverText(failure);
    default:
        // A call that got no reply may carry no text of its own: the general user text then.
        return orFixed(serverText(failure), presentError(failure));
    }
}

} // namespace

QString friendlyError(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        // Rethrowing is how the stored exception's type is recovered. The core handler stands
        // first so that the status decides the wording.
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return coreFriendlyError(core);
    } catch (const std::exception &other) {
        return redact(failureText(other)).trimmed();
    } catch (...) {
        return presentError(failure);
    }
}

} // namespace orvane
