#pragma once

#include "ui/theme/ovix_theme.h"
#include "chat/chat_message_menu.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

// The action sheet of one message over the window of `anchor`: one row per action in the
// given order, "取消" set apart at the end. The tapped row's result word; none when dismissed.
QCoro::Task<std::optional<QString>> showChatActionMenu(QWidget *anchor, OvixTheme theme, QList<ChatMenuRow> rows);

// "撤回消息" with the text and the buttons "取消" and "撤回"; true when confirmed.
QCoro::Task<bool> confirmChatRecall(QWidget *anchor, OvixTheme theme, QString text);

} // namespace orvane
