/*
 * Downloads one chat file into memory over HTTP and turns whatever goes wrong into a text the user
 * can read. httpGetChatBytes checks the address, starts the GET on a client of its own and awaits
 * a ChatHttpFetch, which gathers the body from the reply's signals under two timers. A timer, an
 * oversized body or the finished signal settles the shared OneShot; the first to do so decides the
 * outcome and later ones find it settled. The body is taken only once the await has returned
 * without throwing, since a failure clears it.
 */
#include "media/files/chat_http_fetch.h"

#include "core/async/one_shot.h"
#include "core/base/debug_log.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"
#include "core/transport/reply_body_limit.h"
#include "media/files/chat_file_errors.h"
#include "media/media_limits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

namespace orvane::media {
// Named (not anonymous): a coroutine frame holds it, and GCC 12 refuses frames with members
// of internal-linkage types.
namespace chat_http_detail {

// One GET with its two limits; settles exactly once, the failure already in user terms.
class ChatHttpFetch : public QObject
{
public:
    ChatHttpFetch(QNetworkReply *reply, TimerSource &timers, ChatChunkCallback onChunk)
        : reply_(reply), onChunk_(std::move(onChunk))
    {
        // A chat file may be as large as the send limit, past a whole reply's 32 MiB.
        limitReplyBody(reply, kFileMaxBytes);
        budget_ = timers.createTimer([this] { fail(QStringLiteral("chat http timeout"), kNetworkTimeoutText); });
        // Connecting has its own shorter limit, 10 s against 45 s for the whole exchange. Both
        // count from construction, so a host that never answers fails after 10 s.
        connect_ = timers.createTimer([this] { fail(QStringLiteral("chat http timeout"), kNetworkTimeoutText); });
        // Either signal shows that the connection stands, so from then on only the overall budget
        // counts. A plain http reply never emits encrypted, which is why requestSent is watched
        // too.
        QObject::connect(reply, &QNetworkReply::requestSent, this, [this] { connect_->stop(); });
        QObject::connect(reply, &QNetworkReply::encrypted, this, [this] { connect_->stop(); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        budget_->start(kChatHttpBudget);
        connect_->start(kChatHttpConnectLimit);
    }
    ~ChatHttpFetch() override
    {
        // Disconnect first: abort() emits finished at once, which would otherwise call into an
        // object that is being destroyed.
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
            reply_->deleteLater();
        }
    }

    OneShot &done() { return done_; }
    QByteArray takeBody() { return std::move(body_); }

private:
    std::optional<qint64> announced() const
    {
        // A missing, zero or unreadable length counts as unknown, so progress is reported without
        // a total.
        const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        const qint64 n = length.isValid() ? length.toLongLong() : 0;
        return n > 0 ? std::optional<qint64>(n) : std::nullopt;
    }

    void onReadyRead()
    {
        if (done_.settled() || !reply_)
            return;
        const QByteArray chunk = reply_->readAll();
        if (chunk.isEmpty())
            return;
        body_.append(chunk);
        // No chat file may be larger than the send limit; a body past it is not read on.
        if (body_.size() > kFileMaxBytes)
            return fail(QStringLiteral("chat http: body past %1 bytes").arg(kFileMaxBytes), kDownloadFailedText);
        // Reports the running sum, not this chunk: chunks of 1000 and 500 bytes report 1000, then
        // 1500.
        if (onChunk_)
            onChunk_(body_.size(), announced());
    }

    void onFinished()
    {
        if (done_.settled() || !reply_)
            return;
        const QVariant statusValue = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusValue.isValid() ? statusValue.toInt() : 0;
        // Without an HTTP status no response arrived, so the kind of transport failure picks the
        // user text.
        if (status <= 0) {
            const TransportFailure failure = transportFailureOfReply(*reply_);
            switch (failure.kind()) {
            case TransportFailure::Kind::Timeout:
                return fail(QStringLiteral("chat http timeout"), kNetworkTimeoutText);
            case TransportFailure::Kind::Handshake:
                return fail(QStringLiteral("chat http tls: ") + failure.message(), QStringLiteral("安全连接失败，请重试"));
            case TransportFailure::Kind::Socket:
                return fail(QStringLiteral("chat http socket: ") + failure.message(),
                            QStringLiteral("网络不可用，请重试"));
            case TransportFailure::Kind::Http:
            case TransportFailure::Kind::Client:
                return fail(QStringLiteral("chat http: ") + failure.message(), kDownloadFailedText);
            }
        }
        // Takes bytes still buffered before the body is judged. This can itself fail the fetch at
        // the size limit, hence the second settled check.
        onReadyRead();
        if (done_.settled())
            return;
        // The status is judged before the body, so a 404 without content reports 404 and not an
        // empty download.
        if (status < 200 || status > 299)
            return fail(QStringLiteral("chat http status %1").arg(status),
                        QStringLiteral("下载失败（%1），请重试").arg(status));
        if (auto cut = replyCutShort(*reply_, status, body_.size()))
            return fail(QStringLiteral("chat http: ") + cut->message(), kDownloadFailedText);
        // Settles with a type of its own, so a caller can tell an empty 2xx answer from other
        // failures.
        if (body_.isEmpty()) {
            debugLog(QStringLiteral("chat http empty"));
            stopTimers();
            return done_.settle(std::make_exception_ptr(ChatEmptyBodyException()));
        }
        stopTimers();
        done_.settle();
    }

    // Keeps the first outcome: a timer firing after the fetch has settled changes nothing. The log
    // line holds the technical cause, while the exception carries only the user text.
    void fail(const QString &logLine, const QString &userText)
    {
        if (done_.settled())
            return;
        debugLog(logLine);
        stopTimers();
        body_.clear();
        done_.settle(std::make_exception_ptr(ChatFileDownloadException(userText)));
        if (reply_)
            reply_->abort(); // its finished signal finds the fetch settled
    }

    void stopTimers()
    {
        budget_->stop();
        connect_->stop();
    }

    QPointer<QNetworkReply> reply_;
    ChatChunkCallback onChunk_;
    std::unique_ptr<Timer> budget_;
    std::unique_ptr<Timer> connect_;
    QByteArray body_;
    OneShot done_;
};

} // namespace chat_http_detail

bool isHttpUrl(const QString &text)
{
    return text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"));
}

std::optional<double> chatProgressFraction(qint64 received, std::optional<qint64> total)
{
    // Without a usable total there is no fraction to show. Otherwise 50 of 200 bytes gives 0.25,
    // and 300 of 200 is held at 1.0.
    if (!total || *total < 1 || received <= 0)
        return std::nullopt;
    return qBound(0.0, double(received) / double(*total), 1.0);
}

QCoro::Task<QByteArray> httpGetChatBytes(QString url, ChatChunkCallback onChunk, TimerSource *timers)
{
    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        debugLog(QStringLiteral("chat http: not an http address"));
        throw ChatFileDownloadException(kDownloadFailedText);
    }
    // A client of its own: destroying it at the end closes its connections by force.
    auto client = makeHttpClient();
    QNetworkRequest request(target);
    useHttp1(request);
    // Declared after the client so that it is destroyed before it: the fetch aborts its reply
    // while the client still exists, also when the await throws.
    auto fetch = std::make_unique<chat_http_detail::ChatHttpFetch>(client->get(request), timers ? *timers : systemTimers(),
                                                 std::move(onChunk));
    co_await fetch->done();
    QByteArray body = fetch->takeBody();
    co_return body;
}

QCoro::Task<QByteArray> httpGetChatBytesWithProgress(QString url, ChatProgress onProgress, TimerSource *timers)
{
    // The callback moves into the frame of httpGetChatBytes as its parameter, so it lives as long
    // as the download.
    return httpGetChatBytes(
        std::move(url),
        [onProgress = std::move(onProgress)](qint64 received, std::optional<qint64> total) {
            if (onProgress)
                onProgress(chatProgressFraction(received, total));
        },
        timers);
}

} // namespace orvane::media
