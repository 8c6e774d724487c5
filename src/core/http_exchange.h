#pragma once

#include "core/errors.h"
#include "core/settle_signal.h"
#include "core/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>

class QNetworkReply;

namespace orvane {

// The transport failure a reply that got no HTTP status ended with, named so that the
// transport fingerprint recognises it.
TransportFailure transportFailureOfReply(const QNetworkReply &reply);

// One HTTP request in flight with its limits: getting the request out (a transport failure
// when it runs out), the reply head and the body (each "no answer" when they run out).
// Qt reports a request as sent only when it carried a body, so a body-less request counts
// as out at once and its first limit is the reply-head limit.
class HttpExchange : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Pending, Replied, Failed };

    HttpExchange(QNetworkReply *reply, bool hasBody, TimerSource &timers, std::chrono::milliseconds limit);
    ~HttpExchange() override;

    // Ends the exchange as a transport failure because its client was closed.
    void abortForReset();

    Outcome outcome() const { return outcome_; }
    int status() const { return status_; }
    const QByteArray &body() const { return body_; }
    std::exception_ptr failure() const { return failure_; }

    SettleSignal &finished() { return done_; }

private:
    enum class AbortReason { None, ConnectTimeout, NoAnswer, Reset };

    void onRequestSent();
    void onHead();
    void onFinished();
    void abortWith(AbortReason reason);
    void settle(Outcome outcome);

    QPointer<QNetworkReply> reply_;
    std::chrono::milliseconds limit_;
    bool requestOut_;
    std::unique_ptr<Timer> headTimer_;
    std::unique_ptr<Timer> bodyTimer_;
    AbortReason abortReason_ = AbortReason::None;
    Outcome outcome_ = Outcome::Pending;
    int status_ = 0;
    QByteArray body_;
    std::exception_ptr failure_;
    SettleSignal done_{this};
};

} // namespace orvane
