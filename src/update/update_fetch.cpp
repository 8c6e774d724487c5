/*
 * Performs one GET for the update manifest and reduces whatever happens to one of three kinds. The
 * address is checked first, then a client made for this request sends it, and the exchange is
 * awaited under the given time limit. Failures are logged here and not thrown, so the caller sees
 * only the kind.
 */
#include "update/update_fetch.h"

#include "core/base/debug_log.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"
#include "update/update_manifest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace orvane {

QCoro::Task<UpdateFetchResult> fetchUpdateJson(QUrl uri, std::chrono::milliseconds timeout, TimerSource &timers)
{
    // Starts as Failed, so the early returns, the unexpected statuses and the catch block need not
    // set a kind; only a 404 or a decoded 200 changes it.
    UpdateFetchResult result;
    try {
        if (!uri.isValid() || (uri.scheme() != QLatin1String("http") && uri.scheme() != QLatin1String("https"))) {
            debugLog(QStringLiteral("update check: not an http(s) address"));
            co_return result;
        }
        // Its own client, deleted at the end: the connection never outlives the request.
        auto client = makeHttpClient();
        QNetworkRequest request(uri);
        useHttp1(request);
        request.setRawHeader("accept", "application/json");
        // The exchange goes before the client that owns its reply.
        auto exchange = std::make_unique<HttpExchange>(client->get(request), timers, timeout);
        co_await exchange->finished();
        // Finishing does not mean success, so the outcome is tested before the status and body are
        // read.
        if (exchange->outcome() != HttpExchange::Outcome::Replied) {
            debugLog(QStringLiteral("update check failed: ") + failureText(exchange->failure()));
            co_return result;
        }
        if (exchange->status() == 404) {
            result.kind = UpdateFetchKind::NotFound;
        } else if (exchange->status() == 200) {
            if (auto object = decodeUpdateJson(exchange->body())) {
                result.kind = UpdateFetchKind::Ok;
                result.object = std::move(*object);
            } else {
                debugLog(QStringLiteral("update check: the reply is no JSON object"));
            }
        } else {
            debugLog(QStringLiteral("update check: HTTP %1").arg(exchange->status()));
        }
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update check failed: ") + failureText(failure));
    }
    co_return result;
}

} // namespace orvane
