#pragma once

#include "chat/chat_clear_history.h"
#include "core/records/conversation_summary.h"
#include "friends/card_share_flow.h"
#include "friends/friend_screens.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ChatReadProvider;
class NimReadPort;
class NimSession;
class NimUploader;
class StickTopStore;

// The person the page opens a chat with: the conversation the server opened, with its IM id
// where the IM side knew one.
using FriendProfileOpenChat = std::function<void(const ConversationSummary &conversation)>;

// What the friend profile page is opened with. Only `screens` and `opening` are needed; the
// rest is handed on to what the page opens, or is none where the caller has nothing.
struct FriendProfileInputs
{
    FriendScreens screens;
    FriendOpening opening;
    // The team the person was opened from; the card request names it.
    QString sourceTeamId;
    std::shared_ptr<NimSession> nim;
    std::shared_ptr<NimUploader> uploader;
    QPointer<ChatReadProvider> reads;
    // The one-to-one conversation, when the caller is that chat; else the page finds it.
    std::optional<ConversationSummary> conversation;
    // None: the read model's port.
    std::shared_ptr<NimReadPort> readPort;
    // The read model reads the SDK's local database.
    bool localSource = false;
    std::shared_ptr<StickTopStore> stickTops;
    // The embedded chat settings changed the muted and stick-top flags.
    std::function<void(bool muted, bool stickTop)> onFlagsChanged;
    // The conversation's history was cleared.
    std::function<void()> onCleared;
    // What a clear reaches beyond its arguments (the IM clear, the delete queue); none clears
    // with no IM side.
    std::function<ChatClearServices()> clearServices;
    // Where "发送消息" leads once the conversation is open; none pushes a chat page over this one.
    FriendProfileOpenChat openChat;
    // The team picker of the card recommendation's "群" choice; none: the user's teams in the
    // team picker page.
    CardSharePickTeam pickTeam;
};

} // namespace orvane
