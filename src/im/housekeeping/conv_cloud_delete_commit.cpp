/*
 * Decides what a user's conversation delete comes to on the IM side and races that work against a
 * time limit. commitUserCloudDelete starts commitBody, which gets its answer from commitBodyAnswer
 * and leaves it in a CommitAnswer shared with the time-out callback. Whichever side comes first
 * settles the result; after a time-out the outer function does the local delete and the queueing
 * itself.
 */
#include "im/housekeeping/conv_cloud_delete_commit.h"

#include "core/base/debug_log.h"
#include "im/housekeeping/conv_cloud_delete_failure.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/session/nim_session_support.h"

#include <exception>

namespace orvane {

// Named rather than anonymous: coroutine frames of exported functions hold these.
namespace conv_cloud_commit_detail {

// Held by shared_ptr because the body can still be running, and still look at timedOut, after the
// outer coroutine has returned.
struct CommitAnswer
{
    UserCloudDelete answer = UserCloudDelete::Failed;
    bool timedOut = false;
};

// Built outside the coroutine: a lambda in a coroutine frame would be a type without linkage.
std::function<void()> noteTimedOut(std::shared_ptr<CommitAnswer> out)
{
    return [out] { out->timedOut = true; };
}

// Swallows every failure of the local delete, so callers can go on to queue or answer. An absent
// conversation is not even logged, as that is the state wanted.
QCoro::Task<void> bestEffortLocalDelete(ConvDeleteAction deleteConversation)
{
    std::exception_ptr failure;
    try {
        co_await deleteConversation(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !cloudDeleteIsAbsent(failure))
        debugLog(QStringLiteral("本地删除会话未完成 code=") + cloudFailureCode(failure));
}

QCoro::Task<void> enqueueOwed(std::shared_ptr<ConvCloudDeleteQueue> queue, QString nimId)
{
    if (queue)
        co_await queue->enqueue(nimId, false);
}

QCoro::Task<UserCloudDelete> commitBodyAnswer(ConvDeleteAction deleteConversation, QString nimId, bool online,
                                              std::shared_ptr<ConvCloudDeleteQueue> queue)
{
    if (!online) {
        co_await bestEffortLocalDelete(deleteConversation);
        co_await enqueueOwed(queue, nimId);
        co_return UserCloudDelete::Queued;
    }
    // The failure is carried out of the handler because C++ forbids co_await inside a catch block,
    // and the branches below need to await.
    std::exception_ptr failure;
    try {
        co_await deleteConversation(false);
    } catch (...) {
        failure = std::current_exception();
    }
    // An absent conversation never enters this branch, since cloudDeleteIsNetwork answers false
    // for it; it falls through to the local delete and Removed.
    if (failure && cloudDeleteIsNetwork(failure)) {
        co_await bestEffortLocalDelete(deleteConversation);
        co_await enqueueOwed(queue, nimId);
        co_return UserCloudDelete::Queued;
    }
    // The cloud refused: the local copy stays so that the conversation does not vanish here
    // while it still exists everywhere else.
    if (failure && !cloudDeleteIsAbsent(failure))
        co_return UserCloudDelete::Failed;
    co_await bestEffortLocalDelete(deleteConversation);
    co_return UserCloudDelete::Removed;
}

QCoro::Task<void> commitBody(ConvDeleteAction deleteConversation, QString nimId, bool online,
                             std::shared_ptr<ConvCloudDeleteQueue> queue, std::shared_ptr<CommitAnswer> out)
{
    const UserCloudDelete answer = co_await commitBodyAnswer(std::move(deleteConversation), nimId, online, queue);
    // A body that finishes after the limit leaves the answer alone, as the caller has already been
    // told Queued.
    if (!out->timedOut)
        out->answer = answer;
}

} // namespace conv_cloud_commit_detail

QCoro::Task<UserCloudDelete> commitUserCloudDelete(ConvDeleteAction deleteConversation, QString nimId, bool online,
                                                   std::shared_ptr<ConvCloudDeleteQueue> queue, TimerSource *timers)
{
    using namespace conv_cloud_commit_detail;
    const QString id = nimId.trimmed();
    if (id.isEmpty())
        co_return UserCloudDelete::Removed;

    auto out = std::make_shared<CommitAnswer>();
    // The body gets its own copies of the action and the id, which it may need after this wait is
    // over.
    co_await awaitAtMost(commitBody(deleteConversation, id, online, queue, out), noteTimedOut(out), timers);
    if (!out->timedOut)
        co_return out->answer;

    debugLog(QStringLiteral("云信删除会话超时，继续删除核心会话"));
    {
        // Started, not awaited: the task runs on by itself.
        auto local = bestEffortLocalDelete(deleteConversation);
    }
    co_await enqueueOwed(queue, id);
    co_return UserCloudDelete::Queued;
}

} // namespace orvane
