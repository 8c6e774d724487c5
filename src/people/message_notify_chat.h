#pragma once

#include "core/records/auth_records.h"
#include "friends/friend_screens.h"
#include "notices/message_notify_open.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace orvane {

class ChatReadProvider;
class CoreClient;
class NimSession;
class NimUploader;
class StickTopStore;

// What opening a tapped conversation over a page stack is handed.
struct MessageNotifyChatArgs
{
    QPointer<QWidget> context; // the screen that asked; its window's page stack takes the pages
    std::shared_ptr<CoreClient> client;
    std::shared_ptr<NimSession> nim;
    bool offline = false;
    QPointer<ChatReadProvider> reads;
    SessionInfo session;
    std::shared_ptr<StickTopStore> stickTop;
    MessageNotifyTarget target;
    std::shared_ptr<NimUploader> uploader;
    // The face's screens: how its pages are pushed and how it opens chats.
    FriendScreens screens;
};

// Opens the conversation a tapped message notification names as pages on the window's stack:
// its chat page, or for someone who is not yet a friend "请先添加对方为好友" and their profile.
// Completes when the page it opened closes.
QCoro::Task<MessageNotifyPush> pushMessageNotifyChat(MessageNotifyChatArgs args);

} // namespace orvane
