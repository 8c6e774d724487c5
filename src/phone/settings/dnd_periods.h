#pragma once

#include "im/stores/notify_user_settings.h"
#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace orvane {

// The do-not-disturb page's edits of the period list (main period first). Each answers the
// settings to store, none when the edit does not apply.
NotifyUserSettings dndAddSpan(const NotifyUserSettings &settings, const NotifyDndSpan &span);
std::optional<NotifyUserSettings> dndEditSpan(const NotifyUserSettings &settings, int index, const NotifyDndSpan &span);
// Only while two or more periods are left; the next one moves up.
std::optional<NotifyUserSettings> dndRemoveSpan(const NotifyUserSettings &settings, int index);
bool dndSpanRemovable(const NotifyUserSettings &settings);

// A new period starts as 09:00–18:00.
inline constexpr NotifyDndSpan kDndNewSpan{9, 0, 18, 0};

// Asks for a period in the shared modal sheet ("添加时段"), starting from `initial`: the four
// values chosen when "保存" is pressed, none when it is closed any other way. No rule relates
// start and end.
QCoro::Task<std::optional<NotifyDndSpan>> askDndSpan(QWidget *anchor, OvixTheme theme, NotifyDndSpan initial);

} // namespace orvane
