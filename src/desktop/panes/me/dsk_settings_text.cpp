#include "desktop/panes/me/dsk_settings_text.h"

#include "core/base/brand.h"
#include "core/records/profile_records.h"

#include <QKeySequence>
#include <QStringList>

namespace orvane {

const QList<DskSettingsGroup> &dskSettingsGroups()
{
    static const QList<DskSettingsGroup> groups{{QStringLiteral("account"), QStringLiteral("账号")},
                                                {QStringLiteral("notify"), QStringLiteral("通知")},
                                                {QStringLiteral("general"), QStringLiteral("通用")},
                                                {QStringLiteral("files"), QStringLiteral("文件")},
                                                {QStringLiteral("about"), QStringLiteral("关于")}};
    return groups;
}

namespace {

QString dskShortcutKeyLabel(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Comma:
        return QStringLiteral(",");
    default:
        return QKeySequence(key).toString(QKeySequence::PortableText).toUpper();
    }
}

QString dskShortcutRowId(DskShortcutId id)
{
    const QString name = dskShortcutIdName(id);
    return name.mid(name.indexOf(QLatin1Char('.')) + 1);
}

} // namespace

QString dskShortcutChord(const DskShortcutBinding &binding, bool commandKey)
{
    QStringList parts;
    if (binding.primary && commandKey)
        parts.append(QStringLiteral("Cmd"));
    if (binding.control || (binding.primary && !commandKey))
        parts.append(QStringLiteral("Ctrl"));
    if (binding.shift)
        parts.append(QStringLiteral("Shift"));
    parts.append(dskShortcutKeyLabel(binding.key));
    return parts.join(QStringLiteral(" + "));
}

QString dskNewlineChord()
{
    return Brand::current().composerSendsOnEnter ? QStringLiteral("Shift + Enter") : QStringLiteral("Enter");
}

QString dskSendChord()
{
    return Brand::current().composerSendsOnEnter ? QStringLiteral("Enter") : QStringLiteral("Shift + Enter");
}

QList<DskShortcutRow> dskShortcutRows(bool commandKey)
{
    QList<DskShortcutRow> rows;
    for (const DskShortcutBinding &binding : dskShortcutBindings()) {
        if (binding.id == DskShortcutId::send) {
            rows.append({QStringLiteral("newline"), QStringLiteral("换行"), dskNewlineChord()});
            rows.append({QStringLiteral("send"), QStringLiteral("发送"), dskSendChord()});
            continue;
        }
        const QString id = dskShortcutRowId(binding.id);
        rows.append({id, binding.label.isEmpty() ? id : binding.label, dskShortcutChord(binding, commandKey)});
    }
    return rows;
}

QString dskShortcutNote()
{
    return QStringLiteral("会话输入框里 ") + dskNewlineChord() + QStringLiteral(" 换行，") + dskSendChord()
        + QStringLiteral(" 发送。自定义留到后面。");
}

QString dskOwnNameLine(const std::optional<ProfileInfo> &profile, bool hasSession)
{
    if (profile)
        return profile->displayName();
    return hasSession ? QStringLiteral("用户") : QStringLiteral("未登录");
}

QString dskOwnAvatarGlyph(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("欧");
    // A whole character, also one beyond the basic plane.
    return trimmed.left(trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1);
}

} // namespace orvane
