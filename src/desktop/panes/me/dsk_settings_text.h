#pragma once

#include "desktop/shortcuts/dsk_shortcuts.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

struct ProfileInfo;

// One group of the settings rail.
struct DskSettingsGroup {
    QString id;
    QString label;
    bool operator==(const DskSettingsGroup &) const = default;
};

// account 账号, notify 通知, general 通用, files 文件, about 关于: the rail's order.
const QList<DskSettingsGroup> &dskSettingsGroups();

// One line of the read-only shortcut table.
struct DskShortcutRow {
    QString id;
    QString label;
    QString chord;
    bool operator==(const DskShortcutRow &) const = default;
};

// The built-in bindings as the settings page lists them; send gives a newline and a send row.
QList<DskShortcutRow> dskShortcutRows(bool commandKey = false);
// "Ctrl + Shift + M", …: Ctrl for the primary or Control flag, then Shift, then the key; Alt
// is not shown. With the command key preferred the primary flag reads "Cmd".
QString dskShortcutChord(const DskShortcutBinding &binding, bool commandKey = false);
QString dskShortcutNote();
// The composer's chords, as the brand's Enter setting makes them.
QString dskNewlineChord();
QString dskSendChord();

// The name shown for the own account: the profile's display name, else "用户" when signed in
// and "未登录" when not.
QString dskOwnNameLine(const std::optional<ProfileInfo> &profile, bool hasSession);
// The letter of an avatar without a picture: the first character of the name, "欧" for none.
QString dskOwnAvatarGlyph(const QString &name);

inline const QString kDskNotSet = QStringLiteral("尚未指定");
inline const QString kDskUnfilled = QStringLiteral("未填写");

} // namespace orvane
