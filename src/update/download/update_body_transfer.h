#pragma once

#include "core/async/one_shot.h"
#include "core/base/time_source.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

class QFile;
class QNetworkReply;

namespace orvane {

// One GET of a package: first its reply head, limited in time, then, when the caller takes
// the body, every chunk written straight to a file. A body that goes quiet for the stall limit
// ends as a failure, and one that runs past its cap is cut off there. Nothing of the body is
// held in memory beyond the chunk at hand.
class UpdateBodyTransfer : public QObject
{
    Q_OBJECT
public:
    enum class Ending { Pending, Whole, Cut, Failed };
    // Told the bytes written so far after each chunk.
    using OnChunk = std::function<void(qint64 written)>;

    UpdateBodyTransfer(QNetworkReply *reply, TimerSource &timers, std::chrono::milliseconds limit,
                       QObject *parent = nullptr);
    ~UpdateBodyTransfer() override;

    // Settled once the head arrived, or the reply failed or ran out of time before it.
    OneShot head() const { return head_; }
    bool hasHead() const { return status_ > 0; }
    int status() const { return status_; }
    QByteArray header(const QByteArray &name) const;
    // The declared body length; -1 when the reply declared none.
    qint64 contentLength() const;

    // Writes the body to `sink`, at most `cap` bytes (no cap when negative); each chunk re-arms
    // the stall limit. Call once, after the head.
    void takeBody(std::unique_ptr<QFile> sink, qint64 cap, OnChunk onChunk);
    // Settled when the body ended whole, was cut at its cap, or failed.
    OneShot done() const { return done_; }
    Ending ending() const { return ending_; }
    qint64 written() const { return written_; }

    // Aborts the reply and closes the file; the waits settle. Nothing is reported any more.
    void stop();

private:
    void onHead();
    void onReadyRead();
    void onFinished();
    void onLimitPassed();
    void end(Ending ending);

    QPointer<QNetworkReply> reply_;
    std::chrono::milliseconds limit_;
    std::unique_ptr<Timer> timer_;
    OneShot head_;
    OneShot done_;
    int status_ = 0;
    bool replyFinished_ = false;
    std::unique_ptr<QFile> sink_;
    qint64 cap_ = -1;
    OnChunk onChunk_;
    bool taking_ = false;
    Ending ending_ = Ending::Pending;
    qint64 written_ = 0;
};

// The first number of a "content-range" value ("bytes 100-199/200" gives 100); -1 when it
// does not read so.
qint64 contentRangeStart(const QByteArray &value);

} // namespace orvane
