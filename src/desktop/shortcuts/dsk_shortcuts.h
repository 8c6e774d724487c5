#pragma once

#include <QKeyCombination>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

enum class DskShortcutId { newChat, search, closeWindow, settings, cycleSession, listUp, listDown, send, dismiss, mute };

// "DskShortcutId.newChat", …
QString dskShortcutIdName(DskShortcutId id);

// One built-in shortcut. `primary` is the platform's main command modifier: Control here.
struct DskShortcutBinding
{
    DskShortcutId id;
    Qt::Key key;
    bool primary = false;
    bool control = false;
    bool shift = false;
    bool alt = false;
    QString label; // the name under which the settings pane lists it

    bool operator==(const DskShortcutBinding &) const = default;
};

// The ten bindings of the main window, in their listing order.
const QList<DskShortcutBinding> &dskShortcutBindings();

struct DskShortcutIntent
{
    DskShortcutId id;
    bool shift = false; // only the Shift+Enter form of send

    bool operator==(const DskShortcutIntent &) const = default;
};

// Keyed by QKeyCombination::toCombined(): the key plus exactly the modifiers that must be held.
using DskShortcutMap = QMap<int, DskShortcutIntent>;

// The shell's key map. Enter entries only with `includeEnter` (when no chat composer on the
// screen handles Enter itself).
DskShortcutMap dskShortcutIntents(bool includeEnter);

// The intent a key press raises: modifiers must match exactly (Meta and the keypad flag are
// not part of any combination; the keypad Enter counts as Enter).
std::optional<DskShortcutIntent> dskShortcutFor(const DskShortcutMap &map, int key, Qt::KeyboardModifiers modifiers);

enum class DskEditorDecision { ignore, newline, hold, send };

QString dskEditorDecisionName(DskEditorDecision decision);

// What Enter means at shell level, where sending is never allowed: a line break for the
// "new line" form of Enter, hold for the form that would send.
DskEditorDecision dskDecideEnter(bool shift);
DskEditorDecision dskDecideEnter(bool shift, bool sendsOnEnter);

// The id to select after moving `step` places from `current` through `ids`.
std::optional<QString> dskStepSelection(int step, const QStringList &ids, const std::optional<QString> &current,
                                        bool wrap);

} // namespace orvane
