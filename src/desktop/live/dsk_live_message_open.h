#pragma once

#include "home_api/home_pages.h"

#include <memory>

namespace orvane {

class DskChildWindows;

// How a tapped message notification opens on the desktop (the click already brought the main
// window back, also from the tray): the conversation is selected in the messages pane, or its
// child window is brought forward when it is popped out. Someone who is not yet a friend gets
// "请先添加对方为好友" and their profile.
MessageChatOpener dskMessageChatOpener(std::shared_ptr<DskChildWindows> children);

} // namespace orvane
