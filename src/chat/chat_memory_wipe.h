#pragma once

#include "chat/chat_clear_history.h"
#include "core/base/notice_watch.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class ChatClearStore;
class NimSdk;
class StaleTeamConversationController;

// Says that a team's history was wiped on this device, so whatever lists conversations reads
// them again (the desktop live home reloads, and the team's row keeps no preview of what
// went). Process-wide like the watch that raises it: the watch belongs to no window, and each
// window's list listens while it lives.
class MemoryWipeBus : public QObject
{
    Q_OBJECT
public:
    static MemoryWipeBus &instance();

Q_SIGNALS:
    void wiped(const QString &teamId);
};

// What this device holds of a team's conversation around a wipe's mark.
struct MemoryWipeHeld
{
    bool upToMark = false;  // a message at or below the mark
    bool afterMark = false; // a message after it, other than the service's own notices
};

// What the memory-wipe watch reaches.
struct MemoryWipeServices
{
    // The IM SDK's history clear of one conversation.
    ChatImHistoryClear clearIm;
    // The IM conversation id of a team (type 2); none when it cannot be formed.
    std::function<QCoro::Task<std::optional<QString>>(QString teamId)> teamConversationId;
    // Takes the conversation off this device's conversation list.
    std::function<QCoro::Task<void>(QString conversationId)> removeConversation;
    // The mark of the team's wipe this device applied last; none when none (or nobody to ask).
    std::function<std::optional<qint64>(QString teamId)> appliedMark;
    // Records that this device applied the team's wipe up to the mark, once every step is done.
    std::function<void(QString teamId, qint64 mark)> recordMark;
    // What this device holds of the conversation around the mark; none: held, nothing after.
    std::function<QCoro::Task<MemoryWipeHeld>(QString conversationId, qint64 mark)> localHistory;
    // Deletes this device's messages of the conversation at or below the mark, and no others.
    std::function<QCoro::Task<void>(QString conversationId, qint64 mark)> dropUpTo;
    // Accounts that speak for the service itself; none: there are none.
    std::function<bool(const QString &accountId)> isSystemAccount;
    // The list's stale-team set that hides the team; none (or null) hides nothing.
    std::function<StaleTeamConversationController *()> staleTeams;
    ChatClearStore *clearStore = nullptr; // the process-wide store when none
    const Clock *clock = nullptr;         // the system clock when none
    MemoryWipeBus *bus = nullptr;         // the process-wide one when none
};

// Clears one IM conversation's history on this device only, in the mode "all" (the service
// has deleted its copies already), and marks it cleared now in the chat clear store under the
// account part of the id. Fails with "清空没有完成" when the SDK refuses.
QCoro::Task<void> clearMemoryWipeLocal(QString conversationId, MemoryWipeServices services);

// Deletes the conversation from the SDK's local conversation list, when the SDK has been
// initialised; a conversation this device never had counts as deleted.
QCoro::Task<void> removeMemoryWipeConversation(QString conversationId, NimSdk *sdk);

// Applies one custom notification: a memory wipe (memoryWipeTeamId) from a system account (the
// service checked the orderer's role when the wipe was ordered) clears the team's history here,
// removes its conversation, hides the team and then records its mark. True when it did; a
// content of another kind, a wipe from anyone else, or one whose mark this device applied
// already, changes nothing.
QCoro::Task<bool> applyMemoryWipeContent(QString content, QString senderId, MemoryWipeServices services);

// The services over the program's IM SDK and stores; the SDK must outlive what they start.
MemoryWipeServices memoryWipeServicesOf(NimSdk &sdk);

// A watch subscriber over the SDK's custom notifications: each memory wipe in a batch is
// applied on its own, with the services `servicesOf` makes for it.
NoticeWatch::Subscriber memoryWipeWatchSubscriber(NimSdk &sdk, std::function<MemoryWipeServices()> servicesOf);

// Hands the process's memory-wipe watch its subscription to the SDK's custom notifications;
// the core client factory installs it. The SDK must outlive the process's watch.
void bindMemoryWipeNoticeWatch(NimSdk &sdk);

} // namespace orvane
