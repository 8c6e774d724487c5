/*
 * Gathers what a chat page needs from the screens it is opened from, then creates the page and
 * pushes it.
 */
#include "chat/screens/chat_page_push.h"

#include "chat/screens/chat_page.h"

namespace orvane {

ChatPageParams standaloneChatParams(const FriendScreens &screens, ConversationSummary conversation,
                                    std::shared_ptr<NimSession> nim, std::shared_ptr<NimUploader> uploader)
{
    ChatPageParams params;
    params.client = screens.client;
    params.session = screens.session;
    params.conversation = std::move(conversation);
    // Without this flag ensurePoll never starts its timer.
    params.poll = true;
    params.nim = std::move(nim);
    params.uploader = std::move(uploader);
    params.pushPage = screens.push;
    params.friendFaces = screens.faces;
    return params;
}

QCoro::Task<void> pushStandaloneChat(FriendScreens screens, QWidget *from, ChatPageParams params)
{
    auto *chat = new ChatPage(std::move(params), screens.theme);
    // screens is taken by value, so it lives in the coroutine while this waits for the page to
    // close.
    co_await pushFriendPage(screens, from, chat, QStringLiteral("chat"));
}

} // namespace orvane
