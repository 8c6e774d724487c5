/*
 * Turns a caught exception_ptr into the text a moments screen shows. Each public function rethrows
 * it to find a CoreException, picks a text by status, and falls back to the server's redacted
 * message; other exceptions go to momentsOtherText(). A null pointer gets a general failure text,
 * as rethrowing null is undefined.
 */
#include "phone/moments/moments_errors.h"

#include "core/base/redact.h"
#include "core/transport/core_exception.h"

#include <exception>

namespace orvane {
namespace {

const QString kTooFast = QStringLiteral("请求过于频繁，请稍后再试。");

// The failure's own text for what is not a server answer.
QString momentsOtherText(const std::exception_ptr &failure)
{
    // Rethrowing is how the type held by an exception_ptr is recovered. What matches neither
    // handler falls through to the fixed text.
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &error) {
        return redact(error.textForm());
    } catch (const std::exception &error) {
        return redact(QString::fromUtf8(error.what()));
    } catch (...) {
    }
    return QStringLiteral("操作失败");
}

// Statuses the detail and compose texts answer with kTooFast; the timeline tests its own shorter
// list.
bool momentsBusyStatus(int status)
{
    return status == 414 || status == 416 || status == 429 || status == 500;
}

} // namespace

QString momentsTimelineError(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("加载失败");
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &error) {
        if (error.status() == 401)
            return QStringLiteral("登录已失效，请重新登录");
        // Here 414 and 500 are not treated as too fast: they show the server's message, or "加载失败"
        // when it is blank.
        if (error.status() == 416 || error.status() == 429)
            return kTooFast;
        const QString text = error.message().trimmed();
        return text.isEmpty() ? QStringLiteral("加载失败") : redact(text);
    } catch (...) {
    }
    // Reached only by failures that are not a CoreException, since that handler returns on every
    // path. The pointer can be rethrown a second time.
    return momentsOtherText(failure);
}

QString momentDetailError(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("操作失败");
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &error) {
        switch (error.status()) {
        case 401:
            return QStringLiteral("登录已失效，请重新登录");
        case 403:
            return QStringLiteral("无权执行该操作");
        case 404:
            return QStringLiteral("动态不存在或无权查看");
        default:
            break;
        }
        // The server's message is appended to the fixed sentence, so a 429 shows both. 401, 403
        // and 404 have returned before this.
        if (momentsBusyStatus(error.status()))
            return kTooFast + redact(error.message());
        const QString text = error.message().trimmed();
        return text.isEmpty() ? QStringLiteral("操作失败") : redact(text);
    } catch (...) {
    }
    return momentsOtherText(failure);
}

QString momentCreateError(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("操作失败");
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &error) {
        switch (error.status()) {
        // Only a 400 swaps a blank message for its own text; 413 and 415 ignore the server's
        // wording altogether.
        case 400: {
            const QString text = error.message().trimmed();
            return text.isEmpty() ? QStringLiteral("请求参数有误") : redact(text);
        }
        case 401:
            return QStringLiteral("登录已失效，请重新登录");
        case 413:
            return QStringLiteral("图片不能超过 10MB");
        case 415:
            return QStringLiteral("不支持的图片类型（jpg/png/webp/gif）");
        default:
            break;
        }
        if (momentsBusyStatus(error.status()))
            return kTooFast + redact(error.message());
        return redact(error.message());
    } catch (...) {
    }
    return momentsOtherText(failure);
}

} // namespace orvane
