/*
 * Moves file bytes between the client and the service over HTTP, next to the WebSocket that
 * carries the calls. An upload first asks the service by call() for a token and an address, posts
 * the bytes there and answers the address that comes back. A download sends a token just to the
 * service's own host, keeps it in transferToken_ for later downloads and replaces it once when it
 * is refused with 401. Both are coroutines that can outlive the link, so after a transfer they
 * check that it still exists before they go on.
 */
#include "core/transport/download_exchange.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "imsdk/nim_codes.h"
#include "imsdk_client/net/websocket_service_link.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace orvane {

namespace {

constexpr DownloadExchange::Limits kLinkDownloadLimits{WebSocketServiceLink::kConnectLimit,
                                                       WebSocketServiceLink::kAnswerLimit,
                                                       WebSocketServiceLink::kAnswerLimit};

// The service's file addresses are plain web addresses; anything else (a local file, a
// resource) is not fetched.
std::optional<QUrl> linkFileUrl(const QString &text)
{
    // Strict parsing makes an address with illegal characters invalid instead of repairing it; the
    // check below also drops a text without a scheme or host, the empty one included.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

// The upload address the service granted: a web address, or a path on the service's own
// host (ws becomes http, wss https).
std::optional<QUrl> linkUploadUrl(const QUrl &link, const QString &granted)
{
    // A grant such as //other/x would name another host, so it is not taken as a path; linkFileUrl
    // then refuses it for its missing scheme.
    if (!granted.startsWith(QLatin1Char('/')) || granted.startsWith(QLatin1String("//")))
        return linkFileUrl(granted);
    // Host and port stay: a wss link on port 8443 with the grant /files gives https on port 8443
    // with the path /files.
    QUrl url = link.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    url.setScheme(link.scheme().toLower() == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    url.setPath(granted);
    return linkFileUrl(url.toString());
}

// Whether a file address is on the service's own host: ws goes with http, wss with https.
bool linkSameOrigin(const QUrl &link, const QUrl &file)
{
    const bool secure = link.scheme().compare(QLatin1String("wss"), Qt::CaseInsensitive) == 0;
    const QString scheme = file.scheme().toLower();
    if (scheme != (secure ? QLatin1String("https") : QLatin1String("http")))
        return false;
    // A port left out counts as the scheme's default, so wss without a port matches https on 443,
    // but not https on 8443.
    const int defaultPort = secure ? 443 : 80;
    return link.host().compare(file.host(), Qt::CaseInsensitive) == 0
           && link.port(defaultPort) == file.port(defaultPort);
}

// A line break or null in the token could end or split the Authorization header it is put into; an
// empty token is refused as well.
bool linkHeaderSafe(const QString &value)
{
    return !value.isEmpty() && !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QChar(0));
}

template<typename T>
NimResult<T> linkTransferFailed()
{
    return NimResult<T>::failure(nimcode::kNotConnected, QStringLiteral("IM service not reachable"));
}

template<typename T>
NimResult<T> linkHttpRefused(int status, const QString &what)
{
    // The HTTP status is the code: 401 (the upload token is not the session's), 404, 413.
    return NimResult<T>::failure(status, QStringLiteral("%1 failed: HTTP %2").arg(what).arg(status));
}

NimResult<QString> linkUploadCancelled()
{
    return NimResult<QString>::failure(nimcode::kCancelled, QStringLiteral("upload cancelled"));
}

} // namespace

QCoro::Task<NimResult<QString>> WebSocketServiceLink::upload(QByteArray bytes, QString name, QString scene,
                                                              std::shared_ptr<LinkUpload> control)
{
    if (control && control->cancelled)
        co_return linkUploadCancelled();
    if (bytes.size() > kWireMaxFileBytes)
        co_return linkHttpRefused<QString>(413, QStringLiteral("upload"));

    const WireAnswer grant = co_await call(QStringLiteral("files.uploadToken"), Json::object());
    if (!grant.ok())
        co_return NimResult<QString>::failure(grant.code, grant.desc);
    // The caller may have cancelled during the wait for the grant; abort is not set yet, so the
    // flag is the one sign of it.
    if (control && control->cancelled)
        co_return linkUploadCancelled();
    const Json *tokenField = jsonMember(grant.data, "token");
    const Json *urlField = jsonMember(grant.data, "url");
    const QString token = tokenField ? jsonText(*tokenField) : QString();
    std::optional<QUrl> target = linkUploadUrl(url_, urlField ? jsonText(*urlField) : QString());
    if (!target || !linkHeaderSafe(token))
        co_return NimResult<QString>::failure(nimcode::kServerError, QStringLiteral("bad upload grant"));
    // Encoded beforehand so that signs with a meaning in a query stay part of the value: the name
    // a&b goes out as a%26b. setQuery also replaces any query the granted address had.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    query.addQueryItem(QStringLiteral("scene"), QString::fromLatin1(QUrl::toPercentEncoding(scene)));
    target->setQuery(query);

    QNetworkRequest request(*target);
    useHttp1(request);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    // This transfer's own client: it lives as long as the transfer, whatever happens to the link.
    auto client = makeHttpClient();
    QNetworkReply *reply = client->post(request, bytes);
    HttpExchange exchange(reply, timers_, kAnswerLimit);
    auto aborted = std::make_shared<bool>(false);
    if (control) {
        // Reports whole percents and drops repeats: of 1000 bytes, 250 sent gives 25, and 255 sent
        // gives 25 again and is skipped. Starting from -1 lets 0 percent through.
        connect(reply, &QNetworkReply::uploadProgress, reply, [control, last = -1](qint64 sent, qint64 total) mutable {
            if (total <= 0)
                return; // Qt also reports (0, 0) once the body is out
            const int percent = int(sent * 100 / total);
            if (percent != last && control->progress)
                control->progress(percent);
            last = percent;
        });
        // The flag is set first because abort() makes the reply finish at once, and the waiting
        // coroutine must then find it set. The guarded pointer covers a copy called after the
        // reply is gone.
        control->abort = [aborted, reply = QPointer<QNetworkReply>(reply)] {
            *aborted = true;
            if (reply)
                reply->abort();
        };
    }
    QPointer<WebSocketServiceLink> self(this);
    watchTransfer(reply);
    co_await exchange.finished().wait();
    // Let go before the checks below, so none of their exits leaves the caller a hook to a
    // finished transfer.
    if (control)
        control->abort = nullptr;
    if (!self)
        throw AbandonedError(QStringLiteral("the IM link was destroyed during an upload"));
    // Tested ahead of the outcome, since an aborted transfer would otherwise be answered as a
    // service out of reach.
    if (*aborted)
        co_return linkUploadCancelled();
    if (exchange.outcome() != HttpExchange::Outcome::Replied)
        co_return linkTransferFailed<QString>();
    if (exchange.status() != 200)
        co_return linkHttpRefused<QString>(exchange.status(), QStringLiteral("upload"));
    const std::optional<Json> answer = parseJsonIn(exchange.body());
    const Json *urlAnswer = answer ? jsonMember(*answer, "url") : nullptr;
    const QString url = urlAnswer ? jsonText(*urlAnswer) : QString();
    if (url.isEmpty())
        co_return NimResult<QString>::failure(nimcode::kServerError, QStringLiteral("upload answered no address"));
    co_return NimResult<QString>::success(url);
}

QCoro::Task<NimResult<QByteArray>> WebSocketServiceLink::download(QString url)
{
    const std::optional<QUrl> target = linkFileUrl(url);
    if (!target)
        co_return NimResult<QByteArray>::failure(nimcode::kParameterInvalid, QStringLiteral("not a file address"));
    // The service serves its files only to a signed-in participant; another host never sees
    // the token.
    if (!linkSameOrigin(url_, *target))
        co_return co_await fetch(*target, QString());
    QPointer<WebSocketServiceLink> self(this);
    // Starting as 401 lets the loop run its first round. With an outdated kept token, round 0 gets
    // 401 and clears it, and round 1 asks for a new one and fetches again; a second 401 is the
    // caller's answer.
    NimResult<QByteArray> fetched = NimResult<QByteArray>::failure(401, QStringLiteral("download failed: HTTP 401"));
    // The service keeps only a session's newest tokens: one it has let go is replaced once.
    for (int attempt = 0; attempt < 2 && fetched.code == 401; ++attempt) {
        if (transferToken_.isEmpty()) {
            const WireAnswer grant = co_await call(QStringLiteral("files.uploadToken"), Json::object());
            if (!self)
                throw AbandonedError(QStringLiteral("the IM link was destroyed during a download"));
            if (!grant.ok())
                co_return NimResult<QByteArray>::failure(grant.code, grant.desc);
            const Json *tokenField = jsonMember(grant.data, "token");
            const QString granted = tokenField ? jsonText(*tokenField) : QString();
            if (!linkHeaderSafe(granted))
                co_return NimResult<QByteArray>::failure(nimcode::kServerError, QStringLiteral("bad transfer grant"));
            transferToken_ = granted;
        }
        const QString token = transferToken_;
        fetched = co_await fetch(*target, token);
        // Another download may have stored a newer token during the wait, so the member is cleared
        // only if it is still the refused one. fetch() throws when the link is gone, so the member
        // can be read here.
        if (fetched.code == 401 && transferToken_ == token)
            transferToken_.clear();
    }
    co_return fetched;
}

// Applies the same test by which download() decides whether the token goes along, so the two
// agree.
bool WebSocketServiceLink::ownsFileUrl(const QString &url) const
{
    const std::optional<QUrl> target = linkFileUrl(url);
    return target && linkSameOrigin(url_, *target);
}

QCoro::Task<NimResult<QByteArray>> WebSocketServiceLink::fetch(QUrl target, QString token)
{
    QNetworkRequest request(target);
    useHttp1(request);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    auto client = makeHttpClient();
    // Redirects are not followed: the token was meant for this address's host, and a 302 ends as a
    // refused download.
    client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = client->get(request);
    DownloadExchange exchange(reply, timers_, kLinkDownloadLimits, kWireMaxFileBytes);
    QPointer<WebSocketServiceLink> self(this);
    watchTransfer(reply);
    co_await exchange.finished().wait();
    if (!self)
        throw AbandonedError(QStringLiteral("the IM link was destroyed during a download"));
    // A file over the limit answers 413 like an upload over it, and a transfer without a reply
    // answers 408.
    switch (exchange.outcome()) {
    case DownloadExchange::Outcome::TooLarge: co_return linkHttpRefused<QByteArray>(413, QStringLiteral("download"));
    case DownloadExchange::Outcome::Failed:
    case DownloadExchange::Outcome::Pending: co_return linkTransferFailed<QByteArray>();
    case DownloadExchange::Outcome::Replied: break;
    }
    if (exchange.status() != 200)
        co_return linkHttpRefused<QByteArray>(exchange.status(), QStringLiteral("download"));
    co_return NimResult<QByteArray>::success(exchange.takeBody());
}

} // namespace orvane
