/*
 * Holds the desktop key bindings and turns key presses into intents. dskShortcutIntents() expands
 * the binding table into a map keyed by key and modifiers combined, and dskShortcutFor() reduces a
 * press to the same form before looking it up. The composer's Enter rule and the stepping through
 * a list are separate decisions that do not use the map.
 */
#include "desktop/shortcuts/dsk_shortcuts.h"

#include "core/base/brand.h"
#include "desktop/host/desktop_host.h"

namespace orvane {

QString dskShortcutIdName(DskShortcutId id)
{
    // Indexed by the enumerator's value, so the names must keep the order of DskShortcutId, and a
    // new id needs its name at the same position.
    static const char *const names[] = {"newChat",  "search", "closeWindow", "settings", "cycleSession",
                                        "listUp",   "listDown", "send",      "dismiss",  "mute"};
    return QStringLiteral("DskShortcutId.") + QLatin1String(names[static_cast<int>(id)]);
}

const QList<DskShortcutBinding> &dskShortcutBindings()
{
    static const QList<DskShortcutBinding> bindings{
        {DskShortcutId::newChat, Qt::Key_N, true, false, false, false, QStringLiteral("新聊天")},
        {DskShortcutId::search, Qt::Key_F, true, false, false, false, QStringLiteral("搜索")},
        {DskShortcutId::closeWindow, Qt::Key_W, true, false, false, false, QStringLiteral("关闭窗口")},
        {DskShortcutId::settings, Qt::Key_Comma, true, false, false, false, QStringLiteral("设置")},
        {DskShortcutId::cycleSession, Qt::Key_Tab, false, true, false, false, QStringLiteral("切换会话")},
        {DskShortcutId::listUp, Qt::Key_Up, false, false, false, false, QStringLiteral("上一条")},
        {DskShortcutId::listDown, Qt::Key_Down, false, false, false, false, QStringLiteral("下一条")},
        {DskShortcutId::send, Qt::Key_Return, false, false, false, false, QStringLiteral("发送")},
        {DskShortcutId::dismiss, Qt::Key_Escape, false, false, false, false, QStringLiteral("退出当前层")},
        {DskShortcutId::mute, Qt::Key_M, true, false, true, false, QStringLiteral("静音")},
    };
    return bindings;
}

namespace {

Qt::KeyboardModifiers shortcutModifiers(const DskShortcutBinding &binding)
{
    Qt::KeyboardModifiers modifiers;
    // Qt's ControlModifier is the Control key on this platform; the command key would be Meta.
    const bool control = binding.control || (binding.primary && !dskPreferCommandKey());
    if (control)
        modifiers |= Qt::ControlModifier;
    // With the command key preferred, a primary binding asks for Meta instead of Control; one that
    // also sets `control` asks for both.
    if (binding.primary && dskPreferCommandKey())
        modifiers |= Qt::MetaModifier;
    if (binding.shift)
        modifiers |= Qt::ShiftModifier;
    if (binding.alt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

} // namespace

// The command key preference is read while the map is built, so a change of it needs a new map.
DskShortcutMap dskShortcutIntents(bool includeEnter)
{
    DskShortcutMap map;
    for (const DskShortcutBinding &binding : dskShortcutBindings()) {
        const Qt::KeyboardModifiers modifiers = shortcutModifiers(binding);
        if (binding.id != DskShortcutId::send) {
            map.insert(QKeyCombination(modifiers, binding.key).toCombined(), {binding.id, false});
            continue;
        }
        // Without the send entries a lookup for Return finds nothing.
        if (!includeEnter)
            continue;
        map.insert(QKeyCombination(modifiers, binding.key).toCombined(), {DskShortcutId::send, false});
        // The one send binding gives two entries, and the flag tells the reader of the intent that
        // Shift was held.
        map.insert(QKeyCombination(modifiers | Qt::ShiftModifier, binding.key).toCombined(),
                   {DskShortcutId::send, true});
    }
    return map;
}

std::optional<DskShortcutIntent> dskShortcutFor(const DskShortcutMap &map, int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's Enter counts as Return; the mask below also drops the keypad modifier, which
    // would otherwise make the lookup miss.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Shift+Tab arrives as Backtab; no combination uses it, so it matches nothing.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // The modifiers must match exactly: an extra Shift or Alt makes a different combination.
    const auto found = map.constFind(QKeyCombination(held, static_cast<Qt::Key>(key)).toCombined());
    if (found == map.constEnd())
        return std::nullopt;
    return *found;
}

QString dskEditorDecisionName(DskEditorDecision decision)
{
    static const char *const names[] = {"ignore", "newline", "hold", "send"};
    return QStringLiteral("DskEditorDecision.") + QLatin1String(names[static_cast<int>(decision)]);
}

DskEditorDecision dskDecideEnter(bool shift)
{
    return dskDecideEnter(shift, Brand::current().composerSendsOnEnter);
}

DskEditorDecision dskDecideEnter(bool shift, bool sendsOnEnter)
{
    // The composer's Enter rule with no Alt, no Control, no input-method text and sending not
    // allowed: the form that would send is swallowed instead, which the shell holds.
    const bool newline = shift == sendsOnEnter;
    // When Enter sends, plain Enter gives hold and Shift+Enter a newline; when it does not, the
    // two swap.
    return newline ? DskEditorDecision::newline : DskEditorDecision::hold;
}

std::optional<QString> dskStepSelection(int step, const QStringList &ids, const std::optional<QString> &current,
                                        bool wrap)
{
    if (ids.isEmpty() || step == 0)
        return current;
    const qsizetype n = ids.size();
    const qsizetype i = current ? ids.indexOf(*current) : -1;
    // With no current entry, or one no longer in the list, the step's sign picks the end to start
    // from and its size is ignored.
    if (i < 0)
        return step < 0 ? ids.last() : ids.first();
    // Without wrapping, a step past either end is dropped, not clamped: from index 3 of 5, a step
    // of 3 stays at 3.
    qsizetype j = i + step;
    // The remainder keeps the sign of j, hence the added n: with 5 entries, -1 becomes 4 and -7
    // becomes 3.
    if (wrap)
        j = ((j % n) + n) % n;
    else if (j < 0 || j >= n)
        return current;
    return ids.at(j);
}

} // namespace orvane
