#pragma once

#include "chat/screens/chat_face_links.h"
#include "chat_open/chat_page_kit.h"

namespace orvane {

// The links of a face without a desktop stage (the phone layout, the legacy window): people's
// and teams' profiles and the join sheet open as pages over the window, a shared contact card
// as its person's profile, and back leaves the chat's page. Chats these pages open in turn go
// through the same builder with the same links. Links the face gives in `face` (its reads and
// flags, always; any other it opens in its own way) are kept.
ChatFaceLinks pushedChatLinks(ChatPageKit kit, ChatFaceLinks face = {});

// The friends screens of the kit whose "发送消息" and friends pages open chats with `links`.
FriendScreens chatScreensOf(const ChatPageKit &kit, const ChatFaceLinks &links);

// The same screens for pages that find people and teams (the friends and add-friend pages): a
// person found opens their profile, a team the user is in its profile, over `anchor`'s window.
FriendScreens chatScreensFinding(const ChatPageKit &kit, const ChatFaceLinks &links, QWidget *anchor);

} // namespace orvane
