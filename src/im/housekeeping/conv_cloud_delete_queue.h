#pragma once

#include "im/housekeeping/conv_cloud_delete_entry.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class ConvCloudDeleteStore;
class TimerSource;

// What the queue is built from; the home state binds the actions.
struct ConvCloudDeleteQueueDeps
{
    std::shared_ptr<ConvCloudDeleteStore> store;
    // Deletes the conversation from the IM cloud.
    std::function<QCoro::Task<void>(QString nimId)> cloudDelete;
    // Looks the conversation up in the IM cloud: none when it does not exist there.
    std::function<QCoro::Task<std::optional<CloudConversationSnapshot>>(QString nimId)> probe;
    // Deletes the product server's conversation of the same peer.
    std::function<QCoro::Task<void>(QString nimId)> coreHide;
    // The IM account signed in now (the owner part of the ids it may act on); none while
    // nobody is signed in.
    std::function<std::optional<QString>()> signedInAccount;
    std::chrono::milliseconds stepLimit{3000};
    Clock *clock = nullptr;        // the system clock when null
    TimerSource *timers = nullptr; // the system timers when null
    // Diagnostic lines; dropped when empty.
    std::function<void(const QString &)> debug;
};

// The conversation deletes still owed to the IM cloud or the product server, kept across
// restarts (one queue per installation). A flush works through the entries of the account
// signed in now, probing the cloud first, and backs off 1, 2, 4 … 1024 minutes after a
// step fails; entries of other accounts wait for their own account. An entry is given up
// three days after it was queued, and dropped when its conversation was used again.
//
// No operation fails, and none does anything once the queue is disposed. The queue keeps
// the stored list in memory after its first load, so a change made while a flush runs is
// never overwritten by the flush.
class ConvCloudDeleteQueue
{
public:
    explicit ConvCloudDeleteQueue(ConvCloudDeleteQueueDeps deps);
    ~ConvCloudDeleteQueue(); // disposes

    ConvCloudDeleteQueue(const ConvCloudDeleteQueue &) = delete;
    ConvCloudDeleteQueue &operator=(const ConvCloudDeleteQueue &) = delete;

    // Works through the queue; returns at once while a flush runs, and, unless
    // bypassBackoff, while the back-off after a failure lasts.
    QCoro::Task<void> flush(bool bypassBackoff = false);
    // Queues the id unless it is queued already (time and flags then stay).
    QCoro::Task<void> enqueue(QString nimId, bool cloudDone = false);
    // The product-server delete succeeded; an entry done on both sides leaves the queue.
    QCoro::Task<void> markCoreDone(QString nimId);
    // Removes every entry of the id.
    QCoro::Task<void> forget(QString nimId);
    void dispose();

    bool disposed() const;
    int failureCount() const;
    std::optional<Instant> nextAttemptAt() const;

private:
    struct State;
    static QCoro::Task<void> ensureLoaded(std::shared_ptr<State> state);
    static QCoro::Task<void> save(std::shared_ptr<State> state);
    static QCoro::Task<void> runFlush(std::shared_ptr<State> state, bool bypassBackoff);
    static QCoro::Task<void> walk(std::shared_ptr<State> state, bool bypassBackoff);
    // Works one entry off; false when the pass must end.
    static QCoro::Task<bool> settleEntry(std::shared_ptr<State> state, QString nimId, Instant flushStart);
    static QCoro::Task<void> hold(std::shared_ptr<State> state, Instant flushStart, std::exception_ptr failure);
    static QCoro::Task<void> runEnqueue(std::shared_ptr<State> state, QString nimId, bool cloudDone);
    static QCoro::Task<void> runMarkCoreDone(std::shared_ptr<State> state, QString nimId);
    static QCoro::Task<void> runForget(std::shared_ptr<State> state, QString nimId);

    std::shared_ptr<State> state_;
};

// The queue the delete screens hand to commitUserCloudDelete: published by the home state
// while it lives. Held weakly; none when nothing is published.
std::shared_ptr<ConvCloudDeleteQueue> activeConvCloudDeleteQueue();
void publishConvCloudDeleteQueue(const std::shared_ptr<ConvCloudDeleteQueue> &queue);
// Clears the reference only while it still points at this queue.
void withdrawConvCloudDeleteQueue(const ConvCloudDeleteQueue *queue);

// On return to the foreground: flushes the active queue, ignoring its back-off, unless the
// client is in offline mode or the network link holds sending.
QCoro::Task<void> flushConvCloudDeletesOnResume(bool offlineMode);

} // namespace orvane
