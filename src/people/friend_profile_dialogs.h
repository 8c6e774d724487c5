#pragma once

#include "ui/theme/ovix_theme.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvane {

inline const QString kProfileActionBlock = QStringLiteral("block");
inline const QString kProfileActionDelete = QStringLiteral("delete");

// The profile's "更多" sheet: "列入黑名单" (block) or "删除好友" (delete); none when dismissed.
QCoro::Task<std::optional<QString>> chooseProfileMoreAction(QWidget *anchor, OvixTheme theme);

// The "备注名称" dialog holding `current`: the text it is saved with (as typed), none when
// cancelled or dismissed.
QCoro::Task<std::optional<QString>> askProfileRemark(QWidget *anchor, OvixTheme theme, QString current);

// The "加好友" dialog: the trimmed message (maybe empty) it is sent with, none when cancelled.
QCoro::Task<std::optional<QString>> askProfileRequestMessage(QWidget *anchor, OvixTheme theme);

} // namespace orvane
