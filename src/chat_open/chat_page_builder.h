#pragma once

#include "chat/screens/chat_face_links.h"
#include "chat_open/chat_page_kit.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace orvane {

class ChatPage;

// Where a chat page shows: embedded in the desktop stage (desktop composer), embedded in the
// legacy window (its first desktop composer), or pushed as a page of its own (phone frame and
// composer, with its back bar).
enum class ChatPageFace { DesktopStage, LegacyStage, Pushed };

// The chat page of `opening` for `face`, with every service of the kit and the face's links.
// The page is not shown and has no parent.
ChatPage *buildChatPage(const ChatPageKit &kit, const ChatFaceLinks &links, ChatOpening opening, ChatPageFace face);

// Builds a pushed chat page and pushes it over the page that holds `from`, as the kit pushes
// pages; Esc on it ends a selection first, then goes back. Completes when the chat is left.
QCoro::Task<void> pushChatPage(QWidget *from, ChatPageKit kit, ChatFaceLinks links, ChatOpening opening);

// The chat opener a face puts into the screens it builds: pushed chats with the kit and links.
ChatOpener chatOpenerOf(ChatPageKit kit, ChatFaceLinks links);

} // namespace orvane
