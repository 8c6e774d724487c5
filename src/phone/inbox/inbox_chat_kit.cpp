/*
 * Turns the list's arguments and a theme into the kit, the links and the friends screens that open
 * chats from the phone home. The kit is built first, the links are made from it, and the screens
 * take both.
 */
#include "phone/inbox/inbox_chat_kit.h"

#include "chat_open/pushed_chat_links.h"
#include "phone/inbox/inbox_state.h"

namespace orvane {

ChatPageKit inboxChatKit(const InboxPageArgs &args, const OvixTheme &theme)
{
    ChatPageKit kit;
    kit.session = args.account;
    kit.link = args.link;
    kit.nim = args.nim;
    kit.uploader = args.uploader;
    kit.reads = args.reads;
    kit.stickTop = args.stickTop;
    kit.run = args.chat;
    kit.foreground = args.foreground;
    kit.faces = args.faces;
    kit.theme = theme;
    kit.clearServices = args.clearServices;
    return kit;
}

ChatFaceLinks inboxChatLinks(const ChatPageKit &kit, InboxPageState *list)
{
    ChatFaceLinks face;
    // Without a list no activity callback is set. The callback holds the list weakly, because the
    // links may outlive it.
    if (list) {
        QPointer<InboxPageState> held(list);
        face.onActivity = [held](const ConversationActivity &activity) {
            if (held)
                held->onChatActivity(activity);
        };
    }
    return pushedChatLinks(kit, std::move(face));
}

FriendScreens inboxChatScreens(const InboxPageArgs &args, const OvixTheme &theme, InboxPageState *list)
{
    const ChatPageKit kit = inboxChatKit(args, theme);
    return chatScreensOf(kit, inboxChatLinks(kit, list));
}

} // namespace orvane
