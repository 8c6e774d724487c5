/*
 * Turns configuration text or a discovery answer into the WebSocket URL of the IM service.
 * resolveImLinkUrl tries the configured address first and sends an HTTP request only when that
 * gives none. Both ways end in imLinkUrlOf, so discovered addresses obey the same rules as
 * configured ones. Failures of any kind come back as nullopt.
 */
#include "imsdk_client/net/im_link_url.h"

#include "core/transport/http_exchange.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace orvane {

std::optional<QUrl> imLinkUrlOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Text with a scheme must be a full ws or wss URL with a host; its path and port are left as
    // given.
    if (trimmed.contains(QLatin1String("://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
            return std::nullopt;
        return url;
    }
    // Nothing but a host and a port: no path, user or query may ride along.
    for (const QChar c : trimmed) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return std::nullopt;
    }
    const QUrl url(QStringLiteral("wss://") + trimmed + QStringLiteral("/im"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() < 1)
        return std::nullopt;
    return url;
}

std::optional<QUrl> imLinkUrlFromDiscovery(const QByteArray &body)
{
    const std::optional<Json> answer = parseJsonIn(body);
    const Json *links = answer ? jsonMember(*answer, "link") : nullptr;
    if (!links || !links->is_array())
        return std::nullopt;
    for (const Json &entry : *links) {
        if (!entry.is_string())
            continue;
        if (std::optional<QUrl> url = imLinkUrlOf(jsonText(entry)))
            return url;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QUrl>> resolveImLinkUrl(QString nimLinkUrl, QString nimLbsUrl, QNetworkAccessManager &client,
                                                  TimerSource &timers, std::chrono::milliseconds limit)
{
    if (std::optional<QUrl> configured = imLinkUrlOf(nimLinkUrl))
        co_return configured;
    const QUrl lbs(nimLbsUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = lbs.scheme().toLower();
    // Checked before any request is made, so an empty or non-HTTP discovery address simply gives
    // no result.
    if (!lbs.isValid() || lbs.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return std::nullopt;
    QNetworkRequest request(lbs);
    useHttp1(request);
    HttpExchange exchange(client.get(request), timers, limit);
    co_await exchange.finished().wait();
    // Only a complete reply with status 200 is read; a body that comes with any other status is
    // ignored.
    if (exchange.outcome() != HttpExchange::Outcome::Replied || exchange.status() != 200)
        co_return std::nullopt;
    co_return imLinkUrlFromDiscovery(exchange.body());
}

} // namespace orvane
