#pragma once

#include "chat/screens/chat_page_params.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace orvane {

// The parameters of a chat page opened over another page (a profile's "发送消息"): the
// conversation over the session of `screens`, polled, pushing its own pages as `screens` do.
ChatPageParams standaloneChatParams(const FriendScreens &screens, ConversationSummary conversation,
                                    std::shared_ptr<NimSession> nim, std::shared_ptr<NimUploader> uploader);

// Pushes a chat page with `params` over `from` as `screens` push pages; completes when it closes.
QCoro::Task<void> pushStandaloneChat(FriendScreens screens, QWidget *from, ChatPageParams params);

} // namespace orvane
