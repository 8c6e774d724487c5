#pragma once

#include "core/records/chat_location.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// The line under the coordinates for a locator's accuracy mark; none for a precise fix or
// any other mark.
std::optional<QString> chatLocationAccuracyHint(const std::optional<QString> &accuracy);
// "lat, lng", six decimals each.
QString chatLocationCoordsLine(const ChatLocation &location);
// What "发送" gives: the same point, the trimmed name or "我的位置", the trimmed address or
// none.
ChatLocation chatConfirmedLocation(const ChatLocation &base, const QString &name, const QString &address);

inline constexpr int kChatLocationTitleMax = 120;
inline constexpr int kChatLocationAddressMax = 255;

// The modal shown while the device is located: a loading indicator ("加载中") over
// "正在获取位置…". Neither the barrier, Esc nor the back action closes it; the function it
// answers does, and is safe to call once the sheet or its window has gone.
std::function<void()> showChatLocating(QWidget *anchor, const OvixTheme &theme);
// "chatLocationDenied": the locator's message with "取消".
QCoro::Task<void> showChatLocationDenied(QWidget *anchor, OvixTheme theme, QString message);
// "chatLocationConfirm", "发送位置": the coordinates, the accuracy hint, the name and address
// fields; "发送" gives the place to send, "取消" or a dismissal none.
QCoro::Task<std::optional<ChatLocation>> confirmChatLocation(QWidget *anchor, OvixTheme theme, ChatLocation location);

} // namespace orvane
