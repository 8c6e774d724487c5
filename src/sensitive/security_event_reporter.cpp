/*
 * Turns authentication failures into queued events, keeps the queue in the store and posts it in
 * batches. A whitelisted event passes through capture, which gets the device id, merges the stored
 * queue, appends and saves, and then through flushOn, which sends from the front until the queue
 * is empty or a batch has to wait. The state sits in a shared Core that running coroutines hold,
 * so they can finish after the reporter is destroyed; the ended and disposed flags tell them what
 * to leave alone by then.
 */
#include "sensitive/security_event_reporter.h"

#include "core/async/one_shot.h"
#include "core/transport/core_exception.h"
#include "core/base/core_time.h"
#include "sensitive/security_classify.h"
#include "sensitive/security_event_store.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

namespace orvane {
namespace {

constexpr std::size_t kSecurityBatchSize = 20;
constexpr std::size_t kSecurityQueueCap = 200;
constexpr Instant kSecurityEventLifetime = 86'400 * kMicrosPerSecond;
constexpr qint64 kSecurityBackoffBaseMs = 60'000;
constexpr int kSecurityBackoffMaxDoublings = 10;
constexpr qint64 kKnownWeakPasswordCode = 40000;

std::weak_ptr<SecurityEventReporter> &installedSecurityReporterSlot()
{
    static std::weak_ptr<SecurityEventReporter> slot;
    return slot;
}

} // namespace

struct SecurityEventReporter::Core
{
    std::shared_ptr<SecurityEventStore> store;
    SecurityEventSender send;
    Clock &clock;
    std::unique_ptr<Timer> retry;

    // Oldest first: stored events go in at the front and captures at the back, so the cap can cut
    // from the front.
    std::vector<QueuedSecurityEvent> queue;
    enum class Load { NotYet, Running, Done } load = Load::NotYet;
    // Waited on by callers that find a load running. Replaced as each load ends, so a failed read
    // can be tried again.
    OneShot loaded;

    std::optional<QString> deviceId;
    int failures = 0;
    // Set while one flushOn runs; a second one returns at once instead of sending the same events
    // twice.
    bool flushing = false;
    bool disposed = false; // no retry timer any more
    bool ended = false;    // the reporter is gone: no batch goes out after the one in the air

    Core(std::shared_ptr<SecurityEventStore> s, SecurityEventSender sender, Clock &c)
        : store(std::move(s)), send(std::move(sender)), clock(c)
    {
    }
};

SecurityEventReporter::SecurityEventReporter(std::shared_ptr<SecurityEventStore> store, SecurityEventSender sender,
                                             Clock &clock, TimerSource &timers)
    : core_(std::make_shared<Core>(std::move(store), std::move(sender), clock))
{
    // The back-off is the retry timer itself: a timer runs on a monotonic clock, so a wall
    // clock set back cannot stretch the hold.
    std::weak_ptr<Core> weak = core_;
    // The callback lives in a timer that Core owns, so a strong pointer here would keep Core alive
    // through itself. Nobody awaits the flush.
    core_->retry = timers.createTimer([weak] {
        if (auto core = weak.lock())
            flushOn(core, false);
    });
}

SecurityEventReporter::~SecurityEventReporter()
{
    // A batch already out may still fail after this. Being disposed keeps hold from starting the
    // timer again, and being ended keeps the loop from sending another batch.
    dispose();
    core_->ended = true;
}

QCoro::Task<void> SecurityEventReporter::noteFailure(const std::exception &error, const QString &kind,
                                                     const QString &platform)
{
    // Not a coroutine: the error is classified before this call returns and need not outlive it,
    // while capture takes its arguments by value.
    const auto event = classifySecurityFailure(kind, error);
    if (!event)
        return capture(core_, AuthFailureEvent{}, platform); // not whitelisted: ends at once
    return capture(core_, *event, platform);
}

QCoro::Task<void> SecurityEventReporter::noteKnown(const QString &platform)
{
    return capture(core_, AuthFailureEvent{QStringLiteral("reset_fail"), QStringLiteral("weak_password"),
                                           kKnownWeakPasswordCode},
                   platform);
}

QCoro::Task<void> SecurityEventReporter::flush(bool bypassBackoff) { return flushOn(core_, bypassBackoff); }

void SecurityEventReporter::dispose()
{
    core_->disposed = true;
    core_->retry->stop();
}

int SecurityEventReporter::consecutiveFailures() const { return core_->failures; }

QCoro::Task<void> SecurityEventReporter::capture(std::shared_ptr<Core> core, AuthFailureEvent event, QString platform)
{
    if (!isWhitelistedSecurityEvent(event.event, event.reason))
        co_return;
    try {
        // Two captures may both find no id and wait for the store. The second check lets the first
        // answer stand, so both events carry the same id.
        if (!core->deviceId) {
            const QString id = co_await core->store->deviceId();
            if (!core->deviceId)
                core->deviceId = id;
        }
        // When the read fails this still returns normally: the event is queued in memory and may
        // be sent, but saveQueue writes nothing until a later read succeeds.
        co_await loadOnce(core);
        // The clock belongs to the reporter's owner, which may have gone while the store answered.
        if (core->ended)
            co_return;
        const Instant now = core->clock.nowMicros();
        // The time is cut to whole milliseconds: 1,234,567 microseconds become 1,234,000.
        core->queue.push_back(QueuedSecurityEvent{event.event, event.reason, randomUuidV4(), now - now % 1000,
                                                  *core->deviceId, platform, event.reasonCode});
        dropExpired(*core);
        // The oldest go first: 200 stored events and one capture make 201, and the first is
        // erased. That one may belong to a batch in the air, so positions in the queue do not hold
        // across a send.
        if (core->queue.size() > kSecurityQueueCap)
            core->queue.erase(core->queue.begin(), core->queue.begin() + qsizetype(core->queue.size() - kSecurityQueueCap));
        co_await saveQueue(core);
    } catch (...) {
        co_return;
    }
    // Sent after the save, so an event whose write worked is still in the store if the program
    // ends during the send.
    co_await flushOn(core, false);
}

QCoro::Task<void> SecurityEventReporter::flushOn(std::shared_ptr<Core> core, bool bypassBackoff)
{
    if (core->flushing || core->ended)
        co_return;
    if (!bypassBackoff && core->retry->isActive())
        co_return;
    // Each way out below has to clear this flag, or no later flush would run.
    core->flushing = true;
    try {
        co_await loadOnce(core);
        if (core->ended) {
            core->flushing = false;
            co_return;
        }
        // After the load, because stored events may have aged past the limit since they were
        // written.
        dropExpired(*core);
        bool held = false;
        int batches = 0;
        while (!core->queue.empty() && !core->ended) {
            ++batches;
            const std::size_t count = std::min(kSecurityBatchSize, core->queue.size());
            Json batch = Json::array();
            QSet<QString> sentIds;
            for (std::size_t i = 0; i < count; ++i) {
                batch.push_back(core->queue[i].toJson());
                sentIds.insert(core->queue[i].eventId);
            }
            bool delivered = false;
            bool refused = false;
            try {
                co_await core->send(std::move(batch));
                delivered = true;
            } catch (const CoreException &failure) {
                // With these two answers the same batch would be refused again, so it is dropped
                // like a delivered one, but the failure count and the timer stay as they are.
                // Other failures keep the batch queued and start a hold.
                refused = failure.status() == 400 || failure.status() == 413;
            } catch (...) {
            }
            if (!delivered && !refused) {
                hold(*core);
                held = true;
                break;
            }
            // By id: captures may have changed the queue while the batch was out.
            std::erase_if(core->queue, [&](const QueuedSecurityEvent &e) { return sentIds.contains(e.eventId); });
            if (delivered) {
                core->failures = 0;
                core->retry->stop();
            }
            // Written after each batch, so a restart does not send the delivered ones again.
            co_await saveQueue(core);
        }
        // After a hold the queue is written whole; with no batch sent, expiry may have changed it.
        if (held || batches == 0)
            co_await saveQueue(core);
    } catch (...) {
    }
    core->flushing = false;
}

// Merges the stored queue in once. Callers that arrive during the read wait for it, since a second
// read would insert the same events twice. They are not told whether it worked; saveQueue checks
// the load state itself.
QCoro::Task<void> SecurityEventReporter::loadOnce(std::shared_ptr<Core> core)
{
    if (core->load == Core::Load::Done)
        co_return;
    if (core->load == Core::Load::Running) {
        co_await core->loaded.wait();
        co_return;
    }
    core->load = Core::Load::Running;
    std::vector<QueuedSecurityEvent> stored;
    bool read = true;
    try {
        stored = co_await core->store->load();
    } catch (...) {
        read = false;
    }
    // Taken out first and settled last: a waiter that runs on sees the final load state, and one
    // that starts another load finds a fresh OneShot.
    OneShot waiting = std::exchange(core->loaded, OneShot{});
    if (read) {
        // In front, because events captured while earlier reads failed are newer than the stored
        // ones.
        core->queue.insert(core->queue.begin(), stored.begin(), stored.end());
        core->load = Core::Load::Done;
    } else {
        // The stored queue stays as it is and the next capture or flush reads it again.
        core->load = Core::Load::NotYet;
    }
    waiting.settle();
}

QCoro::Task<void> SecurityEventReporter::saveQueue(std::shared_ptr<Core> core)
{
    // Until the stored queue was read, writing ours would replace the events kept there.
    if (core->load != Core::Load::Done)
        co_return;
    // A failed write loses nothing in memory, and the next save writes the whole queue again.
    try {
        co_await core->store->save(core->queue);
    } catch (...) {
    }
}

void SecurityEventReporter::hold(Core &core)
{
    core.failures += 1;
    // Doubles with each failure in a row: 60 s, 120 s, 240 s. The shift stops at 10, so from the
    // eleventh failure on the delay is 61,440,000 ms, about 17 hours.
    const qint64 delayMs = kSecurityBackoffBaseMs << std::min(core.failures - 1, kSecurityBackoffMaxDoublings);
    if (!core.disposed)
        core.retry->start(std::chrono::milliseconds(delayMs));
}

void SecurityEventReporter::dropExpired(Core &core)
{
    // Reads the borrowed clock, so callers check the ended flag first.
    const Instant now = core.clock.nowMicros();
    // An event exactly one day old stays, and so does one dated in the future, whose age is
    // negative.
    std::erase_if(core.queue, [now](const QueuedSecurityEvent &e) { return now - e.clientTs > kSecurityEventLifetime; });
}

void installSecurityEventReporter(std::shared_ptr<SecurityEventReporter> reporter)
{
    installedSecurityReporterSlot() = reporter;
}

// Also null when the installed reporter was destroyed without being cleared.
std::shared_ptr<SecurityEventReporter> installedSecurityEventReporter() { return installedSecurityReporterSlot().lock(); }

} // namespace orvane
