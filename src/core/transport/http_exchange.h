#pragma once

#include "core/async/one_shot.h"
#include "core/transport/errors.h"
#include "core/transport/reply_body_limit.h"
#include "core/base/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace orvane {

// The transport failure a reply that got no HTTP status ended with, named so that the
// transport fingerprint recognises it.
TransportFailure transportFailureOfReply(const QNetworkReply &reply);

// Whether a finished reply that got an HTTP status arrived whole. Qt keeps the status it had
// read when the connection breaks mid-body or the body does not decompress, so a failure that
// Qt reports with a success status, and a body shorter than its declared length, make the
// reply a transport failure, as does a body past its limit. A 4xx or 5xx reply that arrived whole
// stays a reply.
std::optional<TransportFailure> replyCutShort(const QNetworkReply &reply, int status, qint64 bodyBytes);

// Requests of our own clients go over HTTP/1.1: it reports every request as sent, also on a
// kept connection, which is what tells the connection limit from the reply-head limit.
void useHttp1(QNetworkRequest &request);

// One HTTP request in flight with its limits: the connection (a transport failure when it
// runs out), then the reply head and the whole body (each "no answer" when they run out).
// The connection counts as made when the request or a part of its body went out, or TLS is up.
// The body is held whole, so it may unpack to `maxBodyBytes` at most (a TooLargeFailure past
// that, found as it unpacks).
class HttpExchange : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Pending, Replied, Failed };

    HttpExchange(QNetworkReply *reply, TimerSource &timers, std::chrono::milliseconds limit,
                 qint64 maxBodyBytes = kMaxReplyBodyBytes);
    ~HttpExchange() override;

    // Ends the exchange as a transport failure because its client was closed.
    void abortForReset();

    Outcome outcome() const { return outcome_; }
    int status() const { return status_; }
    const QByteArray &body() const { return body_; }
    std::exception_ptr failure() const { return failure_; }

    OneShot &finished() { return done_; }

private:
    enum class Stage { Connecting, AwaitingHead, Reading };
    enum class AbortReason { None, ConnectTimeout, NoAnswer, Reset };

    void onRequestOut();
    void onUploadProgress(qint64 sent);
    void onHead();
    void onFinished();
    void onLimitPassed();
    void abortWith(AbortReason reason);
    void settle(Outcome outcome);

    QPointer<QNetworkReply> reply_;
    std::chrono::milliseconds limit_;
    Stage stage_ = Stage::Connecting;
    std::unique_ptr<Timer> timer_;
    AbortReason abortReason_ = AbortReason::None;
    Outcome outcome_ = Outcome::Pending;
    int status_ = 0;
    QByteArray body_;
    std::exception_ptr failure_;
    OneShot done_;
};

} // namespace orvane
