/*
 * Decides whether a video address may be fetched and gets a local path for it from the chat-file
 * cache. A std::exception from the landing is logged, and the caller sees the same empty result as
 * for a refused address or an empty path.
 */
#include "media/video/video_landing.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"

#include <QUrl>

namespace orvane::media {

bool videoUrlPlayable(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

QCoro::Task<std::optional<QString>> landVideoForPlayback(ChatFileCache &cache, ChatFileRef ref)
{
    if (!videoUrlPlayable(ref.url))
        co_return std::nullopt;
    // videoUrlPlayable judged the trimmed text, so the cache must be given that same text.
    ref.url = ref.url.trimmed();
    try {
        auto landing = cache.ensureLocal(ref, QString());
        const QString path = co_await landing;
        if (path.isEmpty())
            co_return std::nullopt;
        co_return path;
    } catch (const std::exception &error) {
        debugLog(QStringLiteral("video landing: ") + failureText(error));
    }
    co_return std::nullopt;
}

} // namespace orvane::media
