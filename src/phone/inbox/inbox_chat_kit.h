#pragma once

#include "chat/screens/chat_face_links.h"
#include "chat_open/chat_page_kit.h"
#include "phone/inbox/inbox_args.h"

namespace orvane {

class InboxPageState;

// The kit of the chats the phone home opens, over the list's arguments.
ChatPageKit inboxChatKit(const InboxPageArgs &args, const OvixTheme &theme);

// The phone's chat links: pages pushed over the window, and reads reported to `list` (when
// given) so a read chat leaves the list's unread count and the tab badge at once.
ChatFaceLinks inboxChatLinks(const ChatPageKit &kit, InboxPageState *list);

// The friends screens of the phone home, whose pages open chats with the phone's links.
FriendScreens inboxChatScreens(const InboxPageArgs &args, const OvixTheme &theme, InboxPageState *list = nullptr);

} // namespace orvane
