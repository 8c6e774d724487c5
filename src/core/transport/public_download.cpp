/*
 * Downloads one http or https address into memory, following redirects by hand. The text is parsed
 * once, then each pass of the loop sends one request through a fresh exchange, waits for it and
 * reads its outcome: a redirect that passes the count and the check replaces the target, a status
 * from 200 to 299 returns the body, and the rest throws. The client, the timers and the size cap
 * are shared by the passes. Whatever fails leaves as a CoreException.
 */
#include "core/transport/public_download.h"

#include "core/base/brand.h"
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/transport/download_exchange.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace orvane {
namespace {

constexpr int kPublicDownloadMaxRedirects = 5;
constexpr DownloadExchange::Limits kPublicDownloadLimits{std::chrono::seconds(30), std::chrono::seconds(60),
                                                         std::chrono::seconds(60)};

QUrl publicDownloadUrlOf(const QString &text)
{
    // Strict parsing refuses malformed text instead of repairing it, and a text without a scheme
    // counts as relative, so "example/file" fails here.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw FormatException(QStringLiteral("Invalid URL: ") + text);
    const QString scheme = url.scheme().toLower();
    // The HTTP client also reads local files and resources; a public address is only ever http(s).
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        throw FormatException(QStringLiteral("Unsupported scheme '%1' in %2").arg(url.scheme(), text));
    return url;
}

bool publicDownloadIsRedirect(int status) { return status >= 300 && status < 400; }

} // namespace

bool publicRedirectAllowed(const QUrl &target)
{
    return target.isValid() && target.scheme().toLower() == QStringLiteral("https")
        && brandFilesHostAllowed(target.host());
}

QCoro::Task<QByteArray> readPublicBytes(QString url, PublicDownloadOptions options)
{
    // The timers are held by reference across each wait, so a caller that passes its own must keep
    // them alive until the task ends.
    TimerSource &timers = options.timers ? *options.timers : systemTimers();
    const RedirectCheck redirectAllowed =
        options.redirectAllowed ? std::move(options.redirectAllowed) : RedirectCheck(&publicRedirectAllowed);
    // This download's own client; deleting it at the end closes it by force whatever the outcome.
    auto client = makeHttpClient();
    // Each hop is checked here, so the client itself follows none.
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Declared after the client, so the last exchange is destroyed before the client it runs on.
    std::unique_ptr<DownloadExchange> exchange;
    try {
        QUrl target = publicDownloadUrlOf(url);
        // Counts the redirects already followed: with a limit of 5, the sixth redirect answer is
        // refused, after six requests in all.
        for (int redirects = 0;; ++redirects) {
            QNetworkRequest request(target);
            useHttp1(request);
            // The time limits and the byte cap are handed over anew for each hop, so they bound a
            // single request and not the whole chain.
            exchange = std::make_unique<DownloadExchange>(client->get(request), timers, kPublicDownloadLimits,
                                                          options.maxBytes);
            co_await exchange->finished();
            switch (exchange->outcome()) {
            case DownloadExchange::Outcome::TooLarge: throw CoreException(413, QStringLiteral("文件过大"));
            case DownloadExchange::Outcome::Failed: std::rethrow_exception(exchange->failure());
            case DownloadExchange::Outcome::Pending:
            case DownloadExchange::Outcome::Replied: break;
            }
            const int status = exchange->status();
            const QUrl next = exchange->redirectTarget();
            // A 3xx reply that names no target, such as a 304, skips this block and fails on its
            // status below.
            if (publicDownloadIsRedirect(status) && !next.isEmpty()) {
                // A relative target such as "/b" is resolved against the current hop, not the
                // first address, and the check sees the absolute result.
                const QUrl resolved = target.resolved(next);
                if (redirects < kPublicDownloadMaxRedirects && redirectAllowed(resolved)) {
                    target = resolved;
                    continue;
                }
                debugLog(QStringLiteral("readPublicBytes: redirect not followed host=%1").arg(resolved.host()));
            }
            if (status < 200 || status > 299)
                throw CoreException(status, QStringLiteral("读取文件失败"));
            co_return exchange->takeBody();
        }
    } catch (const CoreException &) {
        // Passed on unchanged so that 413 or the reply's status reaches the caller; other
        // exceptions are wrapped below.
        throw;
    } catch (const std::exception &e) {
        throw CoreException::wrapping(e);
    }
}

} // namespace orvane
