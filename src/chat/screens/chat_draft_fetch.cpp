/*
 * Downloads a sticker's picture after checking its address. Errors, the address refusal included,
 * reach the caller when the returned task is awaited, as a QCoro task keeps what its body throws.
 */
#include "chat/screens/chat_draft_fetch.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "media/files/chat_http_fetch.h"

#include <QUrl>
#include <exception>

namespace orvane {

QCoro::Task<QByteArray> fetchHttpsBytes(QString url, TimerSource *timers)
{
    const QUrl target(url.trimmed(), QUrl::StrictMode);
    // A sticker address comes from the server's list: nothing but https to a named host is followed.
    if (!target.isValid() || target.scheme().toLower() != QLatin1String("https") || target.host().isEmpty())
        throw StateError(QStringLiteral("表情地址无效"));
    QByteArray bytes;
    bool failed = false;
    try {
        auto get = media::httpGetChatBytes(target.toString(QUrl::FullyEncoded), {}, timers);
        bytes = co_await get;
    } catch (const Failure &failure) {
        debugLog(QStringLiteral("sticker fetch failed: ") + failure.textForm());
        failed = true;
    } catch (const std::exception &) {
        failed = true;
    }
    // An empty body counts as a failed download. The caller gets the same error for each cause;
    // the details of a Failure go only to the debug log.
    if (failed || bytes.isEmpty())
        throw StateError(QStringLiteral("表情下载失败"));
    co_return bytes;
}

} // namespace orvane
