/*
 * Follows one HTTP request from connection to whole body and settles it once, as a reply or a
 * failure. Reply signals move the stage from Connecting to AwaitingHead to Reading, and one timer
 * is started again on the way so that each wait has the full limit. A natural finish and an abort
 * both end in onFinished, which picks the result and passes it to settle. The free functions turn
 * Qt's error codes into transport failures and tell a whole reply from one cut short.
 */
#include "core/transport/http_exchange.h"

#include "core/transport/core_exception.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace orvane {
namespace {

// Sorts Qt's error codes into failure kinds and keeps Qt's text in the message. Codes without a
// case of their own, such as ContentNotFoundError, come out as Client.
TransportFailure transportFailureOf(QNetworkReply::NetworkError error, const QString &text)
{
    using K = TransportFailure::Kind;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return {K::Socket, QStringLiteral("Connection refused (%1)").arg(text)};
    case QNetworkReply::RemoteHostClosedError:
        return {K::Socket, QStringLiteral("Connection reset by peer (%1)").arg(text)};
    case QNetworkReply::HostNotFoundError:
        return {K::Socket, QStringLiteral("Failed host lookup (%1)").arg(text)};
    case QNetworkReply::TimeoutError:
        return {K::Timeout, QStringLiteral("Connection timed out (%1)").arg(text)};
    case QNetworkReply::OperationCanceledError:
        return {K::Socket, QStringLiteral("Connection reset: request cancelled (%1)").arg(text)};
    case QNetworkReply::SslHandshakeFailedError:
        return {K::Handshake, text};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return {K::Socket, QStringLiteral("Network is unreachable (%1)").arg(text)};
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return {K::Socket, text};
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return {K::Http, text};
    default:
        return {K::Client, text};
    }
}

// A failure of the connection itself, as opposed to the error Qt derives from a 4xx or 5xx
// status (content, protocol and server errors).
bool connectionLevelError(QNetworkReply::NetworkError error)
{
    // Relies on the numeric order of Qt's enum, where the network errors come before the first
    // proxy error. A 404 with ContentNotFoundError gives false and stays a reply; a 404 with
    // RemoteHostClosedError gives true.
    return error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

// The length the reply head declared for the body as it arrives here; none when the head
// declared none, or when the body was encoded (the declared length is that of the encoded
// bytes) or carries no body by its status.
std::optional<qint64> declaredBodyLength(const QNetworkReply &reply, int status)
{
    if (status < 200 || status == 204 || status == 304)
        return std::nullopt;
    const QByteArray encoding = reply.rawHeader("content-encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return std::nullopt;
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid())
        return std::nullopt;
    return declared.toLongLong();
}

} // namespace

TransportFailure transportFailureOfReply(const QNetworkReply &reply)
{
    return transportFailureOf(reply.error(), reply.errorString());
}

std::optional<TransportFailure> replyCutShort(const QNetworkReply &reply, int status, qint64 bodyBytes)
{
    const QNetworkReply::NetworkError error = reply.error();
    // Whatever its status, a body that passed its limit was not kept.
    if (replyBodyTooLarge(reply))
        return TransportFailure(TransportFailure::Kind::Http, reply.errorString());
    // From 400 up Qt sets an error for the status itself, so there only a connection-level error
    // counts; below 400 any error does.
    if (error != QNetworkReply::NoError && (status < 400 || connectionLevelError(error)))
        return transportFailureOf(error, reply.errorString());
    // Applies to error statuses too: a 500 that declared 1000 bytes and brought 600 is a failure.
    // Only a shortfall counts; a longer body passes.
    if (const auto declared = declaredBodyLength(reply, status); declared && bodyBytes < *declared) {
        return TransportFailure(TransportFailure::Kind::Http,
                                QStringLiteral("Connection closed before the whole reply arrived (%1 of %2 bytes)")
                                    .arg(bodyBytes)
                                    .arg(*declared));
    }
    return std::nullopt;
}

void useHttp1(QNetworkRequest &request) { request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false); }

HttpExchange::HttpExchange(QNetworkReply *reply, TimerSource &timers, std::chrono::milliseconds limit,
                           qint64 maxBodyBytes)
    : reply_(reply), limit_(limit)
{
    limitReplyBody(reply, maxBodyBytes);
    timer_ = timers.createTimer([this] { onLimitPassed(); });
    connect(reply, &QNetworkReply::requestSent, this, &HttpExchange::onRequestOut);
    connect(reply, &QNetworkReply::encrypted, this, &HttpExchange::onRequestOut);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpExchange::onUploadProgress);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onHead);
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    // The first wait covers connecting. With a limit of 10 s, 9 s to connect, 9 s for the head and
    // 9 s for the body all pass, since each stage starts the timer anew.
    timer_->start(limit_);
}

HttpExchange::~HttpExchange()
{
    // The exchange disposes of the reply; disconnecting first keeps its later signals away from an
    // exchange being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
    }
}

void HttpExchange::onRequestOut()
{
    // An upload signal that comes after the head must not turn the stage back to AwaitingHead and
    // restart the body's limit.
    if (stage_ == Stage::Reading || outcome_ != Outcome::Pending)
        return;
    // The wait for the head counts from the last sign of the request going out, so a body
    // that is still being written does not use it up.
    stage_ = Stage::AwaitingHead;
    timer_->start(limit_);
}

void HttpExchange::onUploadProgress(qint64 sent)
{
    // A progress of 0 bytes does not show that anything went out, so the connection limit keeps
    // running.
    if (sent > 0)
        onRequestOut();
}

void HttpExchange::onHead()
{
    if (stage_ == Stage::Reading || outcome_ != Outcome::Pending)
        return;
    stage_ = Stage::Reading;
    timer_->start(limit_); // the whole body has one limit
}

void HttpExchange::onLimitPassed()
{
    abortWith(stage_ == Stage::Connecting ? AbortReason::ConnectTimeout : AbortReason::NoAnswer);
}

void HttpExchange::abortForReset() { abortWith(AbortReason::Reset); }

void HttpExchange::abortWith(AbortReason reason)
{
    if (outcome_ != Outcome::Pending || abortReason_ != AbortReason::None)
        return;
    // Set before abort(), because abort() emits finished and onFinished reads the reason to choose
    // the failure.
    abortReason_ = reason;
    if (reply_)
        reply_->abort(); // finishes the reply, which settles the exchange
    // Covers a reply that is gone or had already finished, where abort() brings no finished
    // signal.
    if (outcome_ == Outcome::Pending)
        onFinished();
}

void HttpExchange::onFinished()
{
    if (outcome_ != Outcome::Pending)
        return;
    timer_->stop();
    // The reason goes before the reply's own state: an aborted reply carries
    // OperationCanceledError, which would hide a timeout behind a cancelled request.
    switch (abortReason_) {
    case AbortReason::ConnectTimeout:
        failure_ = std::make_exception_ptr(TransportFailure(
            TransportFailure::Kind::Timeout, QStringLiteral("Connection timed out while connecting")));
        return settle(Outcome::Failed);
    case AbortReason::NoAnswer:
        failure_ =
            std::make_exception_ptr(CoreException(CoreException::Cause::Timeout, QStringLiteral("core 无响应")));
        return settle(Outcome::Failed);
    case AbortReason::Reset:
        failure_ = std::make_exception_ptr(TransportFailure(
            TransportFailure::Kind::Socket, QStringLiteral("Connection reset: the HTTP client was closed")));
        return settle(Outcome::Failed);
    case AbortReason::None:
        break;
    }
    if (!reply_) {
        failure_ = std::make_exception_ptr(
            TransportFailure(TransportFailure::Kind::Client, QStringLiteral("reply lost")));
        return settle(Outcome::Failed);
    }
    // Checked before the status, since a body past its limit can come with a 200.
    if (replyBodyTooLarge(*reply_)) {
        failure_ = std::make_exception_ptr(TooLargeFailure(reply_->errorString()));
        return settle(Outcome::Failed);
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() <= 0) {
        failure_ = std::make_exception_ptr(transportFailureOfReply(*reply_));
        return settle(Outcome::Failed);
    }
    // Read first because replyCutShort needs the byte count. The members are set only after it
    // passes, so a failed exchange keeps status 0 and an empty body.
    QByteArray body = reply_->readAll();
    if (auto cut = replyCutShort(*reply_, status.toInt(), body.size())) {
        failure_ = std::make_exception_ptr(std::move(*cut));
        return settle(Outcome::Failed);
    }
    status_ = status.toInt();
    body_ = std::move(body);
    settle(Outcome::Replied);
}

void HttpExchange::settle(Outcome outcome)
{
    // Stored before done_ is settled, so that whoever it wakes reads the final outcome.
    outcome_ = outcome;
    done_.settle();
}

} // namespace orvane

#include "moc_http_exchange.cpp"
