#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class ConvCloudDeleteQueue;
class TimerSource;

// The answer to a user's conversation delete on the IM side.
enum class UserCloudDelete {
    Removed, // nothing more is owed on the IM side
    Queued,  // the local delete was attempted; the queue owes the IM cloud delete
    Failed,  // the IM cloud refused the delete; nothing was removed
};

// Deletes the conversation through the IM SDK: from its local table when localOnly, else
// from the cloud. Fails with the read port's failure ("code=" and the SDK's code).
using ConvDeleteAction = std::function<QCoro::Task<void>(bool localOnly)>;

// The IM half of a user's conversation delete. Online, the cloud delete is tried first and
// the local table is cleared after it (also when the cloud says the conversation is gone);
// a network failure clears the local table and queues the cloud delete; any other refusal
// answers Failed and touches nothing. Offline, the local table is cleared and the cloud
// delete queued without calling the cloud. When nothing is answered within 3 s the local
// delete is started, the cloud delete queued, and Queued answered (the cloud call goes on
// and its answer is ignored). An empty id answers Removed. Never fails.
QCoro::Task<UserCloudDelete> commitUserCloudDelete(ConvDeleteAction deleteConversation, QString nimId, bool online,
                                                   std::shared_ptr<ConvCloudDeleteQueue> queue,
                                                   TimerSource *timers = nullptr);

} // namespace orvane
