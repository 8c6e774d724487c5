#pragma once

#include "core/async/one_shot.h"
#include "core/base/time_source.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvane {

// The links of a package probed at the same time: each is asked for its first `probeBytes`
// bytes and scored by the bytes per second it delivered within one shared budget. A probe
// ends when more than probeBytes - 1 bytes came, its body ended, it failed, or the budget ran
// out; then its reply is dropped at once.
class UpdateLinkProbes : public QObject
{
    Q_OBJECT
public:
    UpdateLinkProbes(QNetworkAccessManager &http, const QStringList &links, TimerSource &timers, Clock &clock,
                     std::chrono::milliseconds budget, qint64 probeBytes, QObject *parent = nullptr);
    ~UpdateLinkProbes() override;

    // Settled when every probe ended or the budget ran out.
    OneShot done() const { return done_; }
    // Bytes per second of each link, in the order of the links; none for a link that gave no
    // score (a status other than 200 or 206, a failure, no bytes).
    std::vector<std::optional<double>> scores() const;

    // Ends every probe now.
    void stop();

private:
    struct Probe
    {
        QPointer<QNetworkReply> reply;
        qint64 bytes = 0;
        bool over = false;
        bool scored = false; // ended with its bytes counting
        Instant endedAt = 0;
    };

    void onHead(int index);
    void onReadyRead(int index);
    void onFinished(int index);
    void end(int index, bool counts);
    void settleWhenAllOver();

    Clock &clock_;
    qint64 probeBytes_;
    Instant startedAt_;
    std::unique_ptr<Timer> budget_;
    std::vector<Probe> probes_;
    OneShot done_;
};

// The links ordered by score from high to low, equal scores in the order of the links; the
// first link alone when none has a score.
QStringList rankUpdateLinks(const QStringList &links, const std::vector<std::optional<double>> &scores);

} // namespace orvane
