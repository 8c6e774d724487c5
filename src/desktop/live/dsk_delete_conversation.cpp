/*
 * Deletes one conversation in two stages, first at the IM service and then at the product server,
 * and settles what to report when only part of it succeeds. The flags imDone, cloudDone and
 * deferred carry the first stage's result into the second, where they decide whether a failure is
 * thrown or handed to the queue.
 */
#include "desktop/live/dsk_delete_conversation.h"

#include "im/housekeeping/conv_cloud_delete_queue.h"

#include <exception>

namespace orvane {
namespace {

// Stands in when the request has no IM delete, so the commit can be called the same way in either
// case.
QCoro::Task<void> dskNoImDelete(bool)
{
    co_return;
}

} // namespace

QCoro::Task<DskDeleteResult> dskDeleteConversation(DskDeleteRequest request)
{
    std::optional<QString> found;
    if (request.nimIdSource) {
        QCoro::Task<std::optional<QString>> finding = request.nimIdSource(request.row);
        found = co_await std::move(finding);
    }
    // A missing or blank id skips the whole IM stage and leaves imDone false.
    const QString nimId = found.value_or(QString()).trimmed();
    const std::shared_ptr<ConvCloudDeleteQueue> queue = request.queue;

    bool deferred = false;
    bool imDone = false;
    bool cloudDone = false;
    if (!nimId.isEmpty()) {
        ConvDeleteAction bound = dskNoImDelete;
        // The delete and the id are captured by value, so the action does not depend on this
        // coroutine's locals.
        if (const auto imDelete = request.imDelete)
            bound = [imDelete, nimId](bool localOnly) { return imDelete(nimId, localOnly); };
        QCoro::Task<UserCloudDelete> committing =
            commitUserCloudDelete(std::move(bound), nimId, request.online, queue, request.timers);
        const UserCloudDelete outcome = co_await std::move(committing);
        // Stops before the product server is asked, so a refused delete leaves its side untouched.
        if (outcome == UserCloudDelete::Failed)
            co_return DskDeleteResult{UserCloudDelete::Failed, false};
        imDone = true;
        deferred = outcome == UserCloudDelete::Queued;
        cloudDone = outcome == UserCloudDelete::Removed;
        // The product server does not know the row: the queue completes its side later.
        if (request.row.id <= 0 && queue)
            co_await queue->enqueue(nimId, cloudDone);
    }

    if (request.row.id > 0 && request.coreDelete) {
        // The exception is carried out of the handler because co_await is not allowed inside a
        // catch block.
        std::exception_ptr failure;
        try {
            QCoro::Task<void> deleting = request.coreDelete(request.row.id);
            co_await std::move(deleting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // With no IM delete done there is nothing that cannot be undone, so the failure
            // reaches the caller even when a queue exists.
            if (!imDone || !queue)
                std::rethrow_exception(failure);
            // The IM conversation is gone already; restoring the row would only show a
            // conversation that no longer exists there. The queue owes the server's side.
            co_await queue->enqueue(nimId, cloudDone);
            co_return DskDeleteResult{UserCloudDelete::Queued, true};
        }
        // The cloud delete is still queued here, so the queue is told that the product server's
        // part is finished.
        if (deferred && queue)
            co_await queue->markCoreDone(nimId);
    }
    // A cloud delete that was queued gives Queued and true; one that went through, or a row with
    // no IM id, gives Removed and false.
    co_return DskDeleteResult{deferred ? UserCloudDelete::Queued : UserCloudDelete::Removed, deferred};
}

} // namespace orvane
