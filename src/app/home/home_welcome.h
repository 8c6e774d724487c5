#pragma once

#include "ui/kit/twin_shower.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace orvane {

inline const QString kRegisterWelcomeTitle = QStringLiteral("注册成功");
inline const QString kRegisterWelcomeAction = QStringLiteral("开始使用");

// "欢迎使用 <brand>，祝你聊天愉快！"
QString registerWelcomeText();

// The sheet that greets a newly registered account: the welcome text, the close control and
// one button that closes it.
TwinShowerSpec registerWelcomeSpec(const OvixTheme &theme, TwinShowerRoute &route);

// Shows it over `anchor`'s window and completes when it closes.
QCoro::Task<void> showRegisterWelcome(QWidget *anchor, OvixTheme theme);

} // namespace orvane
