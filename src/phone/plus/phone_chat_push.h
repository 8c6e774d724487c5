#pragma once

#include "chat/screens/chat_page_params.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <memory>

class QWidget;

namespace orvane {

struct ChatRunServices;

// Pushes a full-page chat ("phoneChatPage") on the window's stack of `from` and completes when
// it is left; Esc that nothing on the page took goes back. Nothing is pushed without a stack.
QCoro::Task<void> pushPhoneChat(QWidget *from, ChatPageParams params, OvixTheme theme,
                                std::shared_ptr<ChatRunServices> run);

} // namespace orvane
