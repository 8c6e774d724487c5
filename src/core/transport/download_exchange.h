#pragma once

#include "core/async/one_shot.h"
#include "core/base/time_source.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>

class QNetworkReply;

namespace orvane {

// One GET whose body is read chunk by chunk with a size cap: the connection, the reply head
// and every next chunk each have a limit of their own, and a body that passes the cap is
// abandoned at once. A reply that did not arrive whole is a transport failure. Failures are
// kept, not thrown: the caller decides what they mean.
class DownloadExchange : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds head;
        std::chrono::milliseconds chunk;
    };
    enum class Outcome { Pending, Replied, TooLarge, Failed };

    DownloadExchange(QNetworkReply *reply, TimerSource &timers, Limits limits, qint64 maxBytes);
    ~DownloadExchange() override;

    Outcome outcome() const { return outcome_; }
    int status() const { return status_; }
    // The redirect target the server named, relative or absolute; empty when there is none.
    QUrl redirectTarget() const { return redirectTarget_; }
    std::exception_ptr failure() const { return failure_; }
    // The collected chunks joined once; the chunks are released on the way.
    QByteArray takeBody();

    OneShot &finished() { return done_; }

private:
    enum class Stage { Connecting, AwaitingHead, Reading };

    void onConnected();
    void onHead();
    void onReadyRead();
    void onFinished();
    void onLimitPassed();
    void stop(Outcome outcome, std::exception_ptr failure);
    void settle(Outcome outcome);

    QPointer<QNetworkReply> reply_;
    Limits limits_;
    qint64 maxBytes_;
    Stage stage_ = Stage::Connecting;
    std::unique_ptr<Timer> timer_;
    Outcome outcome_ = Outcome::Pending;
    int status_ = 0;
    QUrl redirectTarget_;
    QList<QByteArray> chunks_;
    qint64 received_ = 0;
    std::exception_ptr failure_;
    OneShot done_;
};

} // namespace orvane
