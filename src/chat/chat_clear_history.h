#pragma once

#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvane {

class ChatClearStore;
class ConvCloudDeleteQueue;
class CoreClient;
class NimReadPort;
class NimSdk;

inline const QString kChatClearTitle = QStringLiteral("清空聊天记录（仅自己）");
inline const QString kChatClearNoImText = QStringLiteral("缺少云信会话，没有清空");
inline const QString kChatClearFailedText = QStringLiteral("清空没有完成");
inline const QString kChatClearedText = QStringLiteral("已清空");
inline const QString kChatClearedDeferredText = QStringLiteral("已在本机删除；云端同步将在联网后完成");
inline const QString kChatClearedKeptText = QStringLiteral("已清空，会话没有从列表里删掉");

// One IM history clear: the conversation, whether the service's roaming copy goes too, and
// whether the account's other online devices are told.
struct YunxinClearHistoryRequest
{
    QString conversationId;
    bool deleteRoam = false;
    bool onlineSync = false;

    Json toJson() const;
};

using ChatImHistoryClear = std::function<QCoro::Task<void>(YunxinClearHistoryRequest request)>;

// The IM SDK's clear of every message of one conversation; any code but 0 or 200 fails with
// "清空没有完成".
ChatImHistoryClear clearYunxinHistoryWith(NimSdk &sdk);

// What a clear reaches beyond its arguments.
struct ChatClearServices
{
    ChatImHistoryClear clearIm;                 // none: the IM side cannot be cleared
    std::function<QCoro::Task<std::optional<QString>>(ConversationSummary)> nimId; // the IM id of a row
    ChatClearStore *clearStore = nullptr;       // the process-wide store when none
    std::shared_ptr<ConvCloudDeleteQueue> queue; // none: nothing is queued
    bool online = true;                         // not offline and sending not held
    TimerSource *timers = nullptr;
    const Clock *clock = nullptr;               // the system clock when none
};

// Clears the conversation's history on this device and in the IM service, remembers when,
// takes the conversation off the list like a delete, and reports exactly one text.
QCoro::Task<void> performClearConversation(ConversationSummary conversation, std::shared_ptr<CoreClient> core,
                                           std::shared_ptr<NimReadPort> readPort,
                                           std::function<void(QString)> notify, std::function<void()> onCleared,
                                           SessionInfo session, ChatClearServices services);

// The same after the user confirmed it in the window of `context`.
QCoro::Task<void> clearConversationHistory(QWidget *context, ConversationSummary conversation,
                                           std::shared_ptr<CoreClient> core, std::shared_ptr<NimReadPort> readPort,
                                           std::function<void(QString)> notify, std::function<void()> onCleared,
                                           SessionInfo session, ChatClearServices services);

// What the user chose in a confirmation that offers to clear the chat history too.
struct ActionConfirm
{
    bool clearHistory = false;

    bool operator==(const ActionConfirm &) const = default;
};

// Asks, over the window of `context`, to confirm an action (leaving a team, say) with a box
// "清空聊天记录" (key "actionClearChat") below the message; none when the user backs out.
QCoro::Task<std::optional<ActionConfirm>> confirmActionWithOptionalClear(QString confirmKey, QString confirmLabel,
                                                                         QWidget *context, QString message,
                                                                         QString title);

} // namespace orvane
