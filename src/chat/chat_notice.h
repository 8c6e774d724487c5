#pragma once

#include "chat/chat_clear_history.h"
#include "core/base/time_source.h"
#include "imsdk/nim_message.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class ChatClearStore;
class NimSdk;

inline const QString kTeamClearNoticeText = QStringLiteral("群主清空了本群聊天记录");

// A team-clear notice: at least two of an extension {"team_clear": 1} (the integer; a text
// "1" does not count), the trimmed text "群主清空了本群聊天记录" and the tip type.
bool isTeamClearNotice(const std::optional<QString> &serverExtension, const std::optional<QString> &text,
                       bool isTip);

// What the team-clear watch reaches.
struct TeamClearNoticeServices
{
    // The IM SDK's history clear of one conversation.
    ChatImHistoryClear clearIm;
    // The owner of a team as the loaded team profile names it; none when it is not known.
    std::function<QCoro::Task<std::optional<QString>>(QString teamId, NimConversationType type)> teamOwner;
    // Accounts that speak for the service itself; none: there are none.
    std::function<bool(const QString &accountId)> isSystemAccount;
    ChatClearStore *clearStore = nullptr; // the process-wide store when none
    const Clock *clock = nullptr;         // the system clock when none
};

// Clears one IM conversation's history on this device only (the owner's clear already took
// the service's copies) and records when, so every chat page of it hides what came before.
// Fails with a state error for a blank id, and with "清空没有完成" when the SDK refuses.
QCoro::Task<void> clearTeamHistoryLocal(QString conversationId, TeamClearNoticeServices services);

// Applies one received message: a team-clear notice in a team conversation, sent by that
// team's owner or by a system account, clears the conversation here. Anything else (a
// member's or a one-to-one peer's message with the same marks) changes nothing. True when
// it cleared.
QCoro::Task<bool> applyTeamClearNotice(NimMessage message, TeamClearNoticeServices services);

// The services over the program's IM SDK and stores.
TeamClearNoticeServices teamClearNoticeServicesOf(NimSdk &sdk);

// Hands the process's team-clear watch its subscription to the SDK's received messages; the
// core client factory installs it. The SDK must outlive the process's watch.
void bindTeamClearNoticeWatch(NimSdk &sdk);

} // namespace orvane
