#pragma once

#include "sensitive/sensitive_file_store.h"
#include "sensitive/sensitive_http.h"
#include "sensitive/sensitive_lexicon.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Timer;
class TimerSource;

// Keeps the sensitive-word lexicon in force: loads the last verified list from disk at start,
// asks the product server for a newer one, verifies and stores it, refreshes daily and after a
// push, and backs off after failures. Without a lexicon every text passes (fail open).
//
// Contract of every sending road: take lexicon(); when there is none call noteFailOpen() and
// send; when it contains the text call noteBlocked(length), show kSensitiveBlockedMessage()
// and do not send; otherwise send.
class SensitiveRuntime : public QObject
{
    Q_OBJECT
public:
    using Getter = std::function<QCoro::Task<SensitiveHttpResult>(QUrl uri, QString bearer, QString ifNoneMatch,
                                                                  std::chrono::milliseconds timeout)>;

    static constexpr std::chrono::seconds kRefreshInterval{86400};
    static constexpr std::chrono::seconds kBackOff[] = {std::chrono::seconds(60), std::chrono::seconds(300),
                                                        std::chrono::seconds(900), std::chrono::seconds(3600)};
    static constexpr std::chrono::seconds kFetchLimit{15};

    // Without a getter, sensitiveGet on the same timers.
    SensitiveRuntime(SensitiveFileStore store, TimerSource &timers, Getter get = {});
    ~SensitiveRuntime() override;

    // One per process: the sending roads of chat, teams and the desktop panes and the notice
    // center must all see the same lexicon. Real timers, default folder.
    static SensitiveRuntime &instance();

    // Hydrates from disk, then runs one cycle. Callers need not wait.
    QCoro::Task<void> start(QString token, QString apiBase);
    // The lexicon stays in force so that the check keeps working between accounts.
    void stop();
    // A push of a new list: true when it ran a cycle.
    QCoro::Task<bool> refreshNow(std::optional<QString> version);

    std::shared_ptr<const SensitiveLexicon> lexicon() const { return lexicon_; }

    // Observation hooks for the sending roads; they change nothing here.
    void noteFailOpen() { ++failOpenCount_; }
    void noteBlocked(qsizetype length);
    int failOpenCount() const { return failOpenCount_; }
    int blockedCount() const { return blockedCount_; }
    qint64 blockedChars() const { return blockedChars_; }

    std::optional<QString> sha256() const { return sha256_; }
    int failures() const { return failures_; }
    bool busy() const { return busy_; }

private:
    QCoro::Task<void> hydrate(quint64 generation);
    QCoro::Task<void> cycle(quint64 generation);
    QCoro::Task<bool> fetch(quint64 generation);
    void arm(std::chrono::milliseconds delay);
    bool current(quint64 generation) const { return generation == generation_; }

    SensitiveFileStore store_;
    Getter get_;
    std::unique_ptr<Timer> timer_;
    std::shared_ptr<const SensitiveLexicon> lexicon_;
    std::optional<QString> sha256_;
    bool busy_ = false;
    quint64 busyGeneration_ = 0;
    // A cycle of a newer start that found an older fetch still running: it runs once that
    // fetch ends, or the new session would have no refresh until a push.
    std::optional<quint64> deferredCycle_;
    quint64 generation_ = 0;
    int failures_ = 0;
    std::optional<QString> apiBase_;
    std::optional<QString> token_;
    int failOpenCount_ = 0;
    int blockedCount_ = 0;
    qint64 blockedChars_ = 0;
};

} // namespace orvane
