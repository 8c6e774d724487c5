#pragma once

#include "core/records/auth_records.h"
#include "chat_open/chat_page_kit.h"
#include "friends/friend_screens.h"
#include "phone/plus/home_plus_float_menu.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class ChatReadProvider;
class CoreClient;
class HomeTopActions;
class NimSession;
class NimUploader;
class StickTopStore;
struct ChatRunServices;

// What the plus menu of a phone home page works with. The conversation list gives both
// actions; the contacts and social pages give neither, so their menu has no hidden item.
struct HomePlusMenuArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo account;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    QPointer<ChatReadProvider> reads;
    OvixTheme theme = ovixSnowTheme();
    // The face's screens: how its pages push and how they open chats.
    FriendScreens screens;
    // What the chat pages of the run share; none: each chat page its own.
    std::shared_ptr<ChatRunServices> chat;
    std::shared_ptr<StickTopStore> stickTop;
    // Runs after a chat or a new team's page was left (the list reloads).
    std::function<QCoro::Task<void>()> onAfterChat;
    // Shows the hidden chats; given only by the conversation list.
    std::function<void()> onOpenHidden;
};

// The menu's arguments over the run's chat kit (its client as the link holds it now) and the
// face's screens.
HomePlusMenuArgs homePlusMenuArgsOf(const ChatPageKit &kit, FriendScreens screens);

// The menu's rows in their order: "friend", "chat", "team", and "hidden" when `withHidden`.
QList<HomePlusFloatItem<QString>> homePlusMenuItems(bool withHidden);

// Shows the plus menu under `anchor` over the page `host` and carries out the choice;
// completes once the chosen action has ended. Nothing happens once `host` is gone.
QCoro::Task<void> showHomePlusMenu(QWidget *anchor, QWidget *host, HomePlusMenuArgs args);

// Starts a one-to-one chat: a friend picked from the contacts, the server's conversation with
// them, their chat page. A stranger's refusal ("请先添加对方为好友") opens their profile instead.
QCoro::Task<void> openPeerChat(QWidget *host, HomePlusMenuArgs args);

// The plus action of a title bar: the menu under the pressed button, over the page that holds it.
std::function<void(QWidget *anchor)> homePlusMenuOpener(HomePlusMenuArgs args);

// The search and plus buttons for a home page's title bar; keys start with `prefix`
// ("inbox", "contacts", "social").
HomeTopActions *buildHomeTopActions(const QString &prefix, std::function<void()> onSearch, HomePlusMenuArgs args,
                                    QWidget *parent = nullptr);

} // namespace orvane
