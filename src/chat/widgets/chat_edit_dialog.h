#pragma once

#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

// "编辑消息": one input prefilled with the body (1 to 8 lines, at most 5000 characters).
// "确定" gives the text trimmed; "取消" or a dismissal gives none.
QCoro::Task<std::optional<QString>> showChatEditDialog(QWidget *anchor, OvixTheme theme, QString body);

} // namespace orvane
