/*
 * Turns a tapped message notification into a pushed page: a conversation seed is built from the
 * target and resolved through the client, and the outcome picks the chat or the profile of a
 * person who is not yet a friend. args is taken by value, so it lives through the waits.
 */
#include "people/message_notify_chat.h"

#include "friends/friend_screens.h"
#include "people/friend_profile_page.h"

#include <utility>

namespace orvane {

QCoro::Task<MessageNotifyPush> pushMessageNotifyChat(MessageNotifyChatArgs args)
{
    const ConversationSummary seed = conversationSeedForMessageNotify(args.session.accid, args.target);
    const MessageNotifyResolved resolved =
        co_await resolveMessageNotifyConversation(args.client, args.session, seed, args.offline);
    if (resolved.kind == MessageNotifyResolved::Kind::unauthorized)
        co_return MessageNotifyPush::unauthorized;
    // Checked after the wait, since the asking screen can close while the conversation is
    // resolved; an unauthorized outcome is still reported then.
    if (!args.context)
        co_return MessageNotifyPush::skipped;

    FriendScreens screens = args.screens;
    // The pages get the client and session of this call, whatever args.screens carried.
    screens.client = args.client;
    screens.session = args.session;
    if (resolved.kind == MessageNotifyResolved::Kind::needFriend) {
        showFriendSnack(args.context, QStringLiteral("请先添加对方为好友"), screens.theme);
        FriendInfo person;
        person.accid = resolved.row.peer.accid;
        FriendOpening opening(std::move(person));
        opening.shareCard = true;
        FriendProfileInputs inputs;
        inputs.screens = screens;
        inputs.opening = std::move(opening);
        inputs.nim = args.nim;
        inputs.uploader = args.uploader;
        inputs.reads = args.reads;
        co_await pushFriendPage(screens, args.context, new FriendProfilePage(std::move(inputs)),
                                QStringLiteral("friendProfile"));
        co_return MessageNotifyPush::opened;
    }

    co_await openChatFrom(screens, args.context, ChatOpening{resolved.row, std::nullopt, {}});
    co_return MessageNotifyPush::opened;
}

} // namespace orvane
