/*
 * Collects the body of one network reply under a size cap and three time limits that share a
 * single timer. The reply's signals move the stage from connecting to awaiting the head to
 * reading, and a stage change restarts the timer with the next limit. The first outcome other than
 * Pending is final: settle() records it and wakes whoever waits on finished(), and later signals
 * find it and return. Status, redirect target and failure are therefore set before settle() runs.
 */
#include "core/transport/download_exchange.h"

#include "core/transport/errors.h"
#include "core/transport/reply_body_limit.h"
#include "core/transport/http_exchange.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace orvane {

DownloadExchange::DownloadExchange(QNetworkReply *reply, TimerSource &timers, Limits limits, qint64 maxBytes)
    : reply_(reply), limits_(limits), maxBytes_(maxBytes)
{
    // The reply itself stops unpacking a step past the cap, long before a whole arrival would.
    limitReplyBody(reply, maxBytes);
    timer_ = timers.createTimer([this] { onLimitPassed(); });
    // Either tells that the connection stands: the request went out, or TLS is up.
    connect(reply, &QNetworkReply::requestSent, this, &DownloadExchange::onConnected);
    connect(reply, &QNetworkReply::encrypted, this, &DownloadExchange::onConnected);
    connect(reply, &QNetworkReply::metaDataChanged, this, &DownloadExchange::onHead);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadExchange::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &DownloadExchange::onFinished);
    timer_->start(limits_.connect);
}

// The exchange disposes of the reply. Disconnecting first keeps late signals away from a dying
// object, and deleteLater() allows destruction from within one of the reply's own signals.
DownloadExchange::~DownloadExchange()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
    }
}

// Empties the exchange: a second call returns an empty array. received_ still holds the total at
// the reserve, so the joined buffer is allocated once.
QByteArray DownloadExchange::takeBody()
{
    QByteArray body;
    body.reserve(received_);
    while (!chunks_.isEmpty())
        body.append(chunks_.takeFirst());
    received_ = 0;
    return body;
}

void DownloadExchange::onConnected()
{
    // Both requestSent and encrypted lead here. The first one moves the stage; the second must not
    // restart the timer, or it would lengthen the wait for the head.
    if (stage_ != Stage::Connecting || outcome_ != Outcome::Pending)
        return;
    stage_ = Stage::AwaitingHead;
    timer_->start(limits_.head);
}

void DownloadExchange::onHead()
{
    // Once reading, only body bytes may renew the chunk limit, so further header changes are
    // ignored.
    if (stage_ == Stage::Reading || outcome_ != Outcome::Pending)
        return;
    stage_ = Stage::Reading;
    timer_->start(limits_.chunk);
}

void DownloadExchange::onReadyRead()
{
    if (outcome_ != Outcome::Pending || !reply_)
        return;
    QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty())
        return;
    received_ += chunk.size();
    chunks_.append(std::move(chunk));
    // A body exactly as long as the cap passes: with a cap of 100, chunks of 60 and 40 are kept,
    // and one more byte settles as TooLarge.
    if (received_ > maxBytes_) {
        // Past the cap: stop reading at once instead of taking the rest of the body.
        chunks_.clear();
        return stop(Outcome::TooLarge, nullptr);
    }
    stage_ = Stage::Reading;
    timer_->start(limits_.chunk);
}

void DownloadExchange::onFinished()
{
    if (outcome_ != Outcome::Pending)
        return;
    timer_->stop();
    // Asked before the status and the reply's error, so that a reply stopped by its own cap is
    // reported as TooLarge and not as a transport failure.
    if (reply_ && replyBodyTooLarge(*reply_)) {
        chunks_.clear();
        return settle(Outcome::TooLarge);
    }
    const QVariant status = reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (!reply_ || !status.isValid() || status.toInt() <= 0) {
        failure_ = std::make_exception_ptr(
            reply_ ? transportFailureOfReply(*reply_)
                   : TransportFailure(TransportFailure::Kind::Client, QStringLiteral("reply lost")));
        return settle(Outcome::Failed);
    }
    onReadyRead(); // whatever arrived with the end of the reply
    // The last bytes may have passed the cap, in which case stop() has already settled the
    // outcome.
    if (outcome_ != Outcome::Pending)
        return;
    if (auto cut = replyCutShort(*reply_, status.toInt(), received_)) {
        chunks_.clear();
        failure_ = std::make_exception_ptr(std::move(*cut));
        return settle(Outcome::Failed);
    }
    status_ = status.toInt();
    redirectTarget_ = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    settle(Outcome::Replied);
}

void DownloadExchange::onLimitPassed()
{
    switch (stage_) {
    case Stage::Connecting:
        return stop(Outcome::Failed, std::make_exception_ptr(TransportFailure(
                                         TransportFailure::Kind::Timeout,
                                         QStringLiteral("Connection timed out while connecting"))));
    case Stage::AwaitingHead:
        return stop(Outcome::Failed, std::make_exception_ptr(TimeoutException(
                                         QStringLiteral("no reply head within %1 ms").arg(limits_.head.count()))));
    case Stage::Reading:
        return stop(Outcome::Failed, std::make_exception_ptr(TimeoutException(
                                         QStringLiteral("no data within %1 ms").arg(limits_.chunk.count()))));
    }
}

void DownloadExchange::stop(Outcome outcome, std::exception_ptr failure)
{
    // The last read in onFinished() can start the timer again; when it fires after the outcome is
    // settled, it ends here.
    if (outcome_ != Outcome::Pending)
        return;
    timer_->stop();
    failure_ = std::move(failure);
    settle(outcome);
    if (reply_)
        reply_->abort(); // its finished signal finds the exchange settled
}

void DownloadExchange::settle(Outcome outcome)
{
    outcome_ = outcome;
    done_.settle();
}

} // namespace orvane

#include "moc_download_exchange.cpp"
