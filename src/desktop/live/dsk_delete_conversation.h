#pragma once

#include "core/records/conversation_summary.h"
#include "im/housekeeping/conv_cloud_delete_commit.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ConvCloudDeleteQueue;
class TimerSource;

inline const QString kDskDeletedText = QStringLiteral("已删除");
inline const QString kDskDeleteDeferredText = QStringLiteral("已在本机删除；云端同步将在联网后完成");
inline const QString kDskDeleteFailedText = QStringLiteral("删除失败，已恢复该聊天");

// One delete of a conversation row: the IM side, the product server's side and the retry
// queue for what is left undone.
struct DskDeleteRequest
{
    ConversationSummary row; // as it was in the list
    // The IM service's delete: the local copy when localOnly, else the cloud conversation.
    std::function<QCoro::Task<void>(QString nimId, bool localOnly)> imDelete;
    // The product server's delete of a conversation id.
    std::function<QCoro::Task<void>(qint64 conversationId)> coreDelete;
    // The row's IM conversation id; none when its peer id is blank.
    std::function<QCoro::Task<std::optional<QString>>(ConversationSummary row)> nimIdSource;
    bool online = true; // not in offline mode and the link does not hold sends
    std::shared_ptr<ConvCloudDeleteQueue> queue;
    TimerSource *timers = nullptr; // the limit of the cloud delete; the system's when none
};

struct DskDeleteResult
{
    UserCloudDelete outcome = UserCloudDelete::Removed;
    bool deferred = false; // the queue owes the rest

    bool operator==(const DskDeleteResult &) const = default;
};

// The IM side first, then the product server. Answers failed when the IM service refused
// (nothing was removed). Once the IM side went through the conversation cannot come back,
// so a failing product-server delete is left to the queue (deferred) rather than failing;
// only without a queue does its failure pass on.
QCoro::Task<DskDeleteResult> dskDeleteConversation(DskDeleteRequest request);

} // namespace orvane
