/*
 * Follows one QNetworkReply to a single final outcome: an HTTP status with its body, or a stored
 * exception. Reply signals and two timers drive it; the head timer covers sending and waiting for
 * the head, then the body timer takes over. An expired timer or a reset records a reason and
 * aborts the reply. That path meets the normal finish in onFinished, which alone picks the result
 * and fills it in before the finished signal settles.
 */
#include "core/http_exchange.h"

#include "core/core_exception.h"

#include <QNetworkReply>

namespace orvane {
namespace {

// Qt's text is kept, behind a fixed phrase where one is given. Of the timeouts only TimeoutError
// becomes Timeout; ProxyTimeoutError stays Socket. A code not listed falls to Client.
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

} // namespace

TransportFailure transportFailureOfReply(const QNetworkReply &reply)
{
    return transportFailureOf(reply.error(), reply.errorString());
}

HttpExchange::HttpExchange(QNetworkReply *reply, bool hasBody, TimerSource &timers, std::chrono::milliseconds limit)
    : reply_(reply), limit_(limit), requestOut_(!hasBody)
{
    // The lambda reads requestOut_ when it fires, not now: with a body still unsent the expiry is
    // a connect timeout, afterwards it means no answer.
    headTimer_ = timers.createTimer(
        [this] { abortWith(requestOut_ ? AbortReason::NoAnswer : AbortReason::ConnectTimeout); });
    bodyTimer_ = timers.createTimer([this] { abortWith(AbortReason::NoAnswer); });
    connect(reply, &QNetworkReply::requestSent, this, &HttpExchange::onRequestSent);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onHead);
    connect(reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    headTimer_->start(limit_);
}

HttpExchange::~HttpExchange()
{
    // reply_ is null when the reply was destroyed elsewhere. Disconnecting first keeps later
    // signals from a dead exchange, and deleteLater allows destruction from within one of the
    // reply's own signals.
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
    }
}

void HttpExchange::onRequestSent()
{
    // A body-less request is already out, and a stopped head timer means the head came or the
    // exchange ended; restarting it then would time the wrong phase.
    if (requestOut_ || !headTimer_->isActive())
        return;
    requestOut_ = true;
    headTimer_->start(limit_);
}

void HttpExchange::onHead()
{
    // metaDataChanged can come more than once; a running body timer marks the first, so later ones
    // do not extend the limit.
    if (bodyTimer_->isActive() || outcome_ != Outcome::Pending)
        return;
    headTimer_->stop();
    bodyTimer_->start(limit_);
}

void HttpExchange::abortForReset() { abortWith(AbortReason::Reset); }

void HttpExchange::abortWith(AbortReason reason)
{
    if (outcome_ != Outcome::Pending || abortReason_ != AbortReason::None)
        return;
    // Set before abort(), which emits finished synchronously and so runs onFinished, where the
    // reason chooses the failure.
    abortReason_ = reason;
    if (reply_)
        reply_->abort(); // finishes the reply, which settles the exchange
    // Still pending when the reply is gone or its abort brought no finished signal; without this
    // the exchange would never settle.
    if (outcome_ == Outcome::Pending)
        onFinished();
}

void HttpExchange::onFinished()
{
    if (outcome_ != Outcome::Pending)
        return;
    headTimer_->stop();
    bodyTimer_->stop();
    // An abort reason outranks what the reply holds: a 200 whose body ran out of time still fails.
    switch (abortReason_) {
    case AbortReason::ConnectTimeout:
        failure_ = std::make_exception_ptr(TransportFailure(
            TransportFailure::Kind::Timeout, QStringLiteral("Connection timed out while connecting")));
        return settle(Outcome::Failed);
    case AbortReason::NoAnswer:
        failure_ = std::make_exception_ptr(CoreException(0, QStringLiteral("core 无响应")));
        return settle(Outcome::Failed);
    case AbortReason::Reset:
        failure_ = std::make_exception_ptr(TransportFailure(
            TransportFailure::Kind::Socket, QStringLiteral("Connection reset: the HTTP client was closed")));
        return settle(Outcome::Failed);
    case AbortReason::None:
        break;
    }
    // The status decides, not error(): Qt flags a 404 as an error, yet it ends as Replied with
    // status 404 and its body.
    const QVariant status = reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (reply_ && status.isValid() && status.toInt() > 0) {
        status_ = status.toInt();
        body_ = reply_->readAll();
        return settle(Outcome::Replied);
    }
    failure_ = std::make_exception_ptr(reply_ ? transportFailureOf(reply_->error(), reply_->errorString())
                                              : TransportFailure(TransportFailure::Kind::Client,
                                                                 QStringLiteral("reply lost")));
    settle(Outcome::Failed);
}

void HttpExchange::settle(Outcome outcome)
{
    outcome_ = outcome;
    done_.settle();
}

} // namespace orvane
