#pragma once

#include <QString>

class QWidget;

namespace orvane {

class OvixButton;
class OvixTheme;

inline constexpr int kAuthTextButtonSize = 14;

// The small text button of the auth forms ("复制", "重新发送", "下一步"): the kit's text button
// with a 14-pixel label. Without an action it is disabled.
OvixButton *authTextButton(const OvixTheme &theme, const QString &label, const QString &key, QWidget *parent = nullptr);

} // namespace orvane
