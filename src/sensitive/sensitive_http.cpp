#include "sensitive/sensitive_http.h"

#include "sensitive/sensitive_file_store.h"

#include "core/transport/core_url.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <exception>

namespace orvane {
namespace {

// Time-outs and connection, protocol and TLS failures are the network's weather; anything
// else is worth a line.
void noteSensitiveFetchFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TransportFailure &transport) {
        if (transport.kind() == TransportFailure::Kind::Client)
            debugLog(QStringLiteral("sensitive fetch failed"));
    } catch (...) {
    }
}

} // namespace

QCoro::Task<SensitiveHttpResult> sensitiveGet(QUrl uri, QString bearer, QString ifNoneMatch,
                                              std::chrono::milliseconds timeout, TimerSource &timers)
{
    if (!headerValueSafe(bearer) || !headerValueSafe(ifNoneMatch))
        co_return SensitiveHttpResult{};
    Http1Client client; // one per request: closed with the request
    QNetworkRequest request(uri);
    useHttp1(request);
    // A redirect is an answer other than 200 or 304; the token is not carried elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("authorization", QByteArrayLiteral("Bearer ") + bearer.toUtf8());
    request.setRawHeader("accept", "*/*");
    if (!ifNoneMatch.isEmpty())
        request.setRawHeader("if-none-match", '"' + ifNoneMatch.toUtf8() + '"');
    // A list past what may be stored fails as it unpacks, before it is held.
    HttpExchange exchange(client.get(request), timers, timeout, SensitiveFileStore::kMaxListBytes);
    co_await exchange.finished().wait();
    if (exchange.outcome() != HttpExchange::Outcome::Replied) {
        noteSensitiveFetchFailure(exchange.failure());
        co_return SensitiveHttpResult{};
    }
    co_return SensitiveHttpResult{exchange.status(), exchange.body()};
}

} // namespace orvane
