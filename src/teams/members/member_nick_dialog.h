#pragma once

#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

class SensitiveRuntime;

// "群昵称" for another member, over the window of `anchor`: the field ("teamAllNickInput",
// "只在本群显示") starts with the member's nickname; "保存" ("teamAllNickSubmit") closes with the
// text as typed unless it holds a sensitive word, which keeps the dialog open with the notice
// in red. None when cancelled or dismissed; an emptied field answers an empty text.
QCoro::Task<std::optional<QString>> showMemberNickDialog(QWidget *anchor, OvixTheme theme, QString initial,
                                                         SensitiveRuntime *runtime = nullptr);

} // namespace orvane
