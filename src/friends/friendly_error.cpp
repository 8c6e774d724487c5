#include "friends/friendly_error.h"

#include "core/base/redact.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"

namespace orvane {
namespace {

QString friendlyCoreError(const CoreException &failure)
{
    const QString said = redact(failure.message()).trimmed();
    switch (failure.status()) {
    case 400:
        return said.isEmpty() ? QStringLiteral("请求参数有误") : said;
    case 401:
        return QStringLiteral("登录已失效，请重新登录");
    case 404:
        return said.isEmpty() ? QStringLiteral("用户或好友不存在") : said;
    case 414:
    case 416:
    case 429:
    case 500:
        return QStringLiteral("请求过于频繁，请稍后再试。") + said;
    default:
        return said;
    }
}

} // namespace

QString friendlyError(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    if (looksLikeTransportFailure(failure))
        return kNetworkUnavailableText;
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        return friendlyCoreError(core);
    } catch (...) {
        return redact(failureText(failure)).trimmed();
    }
}

} // namespace orvane
