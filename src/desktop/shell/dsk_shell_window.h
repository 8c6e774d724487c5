#pragma once

#include "desktop/shell/dsk_shell_context.h"
#include "desktop/shortcuts/dsk_shortcuts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>

namespace orvane {

class DskShellCards;
class DskShellList;
class DskShellSearch;

// What one Esc press closes.
enum class DskDismissTarget { layer, card, search, selection, none };

// The shell's window and keys: its start and stop (trace, shortcut bindings, drop, tray and
// frame listeners), the window chrome's actions, the "新聊天窗" strip, and the shell's
// shortcuts, which it routes to the list, the search and the cards.
class DskShellWindow final : public QObject
{
    Q_OBJECT
public:
    DskShellWindow(DskShellContext &context, DskShellList &list, DskShellSearch &search, DskShellCards &cards);

    // Shown: trace, shortcut bindings, drop and tray listeners, frame listener, rail profile.
    void start();
    // After the first frame: the chrome's traced start, while the shell is shown.
    QCoro::Task<void> afterFirstFrame();
    // The list column painted conversation rows: traced once per engine.
    void noteRowsPainted(int rows);
    // Removed: bindings and listeners go, the drop port is disposed.
    void stop();
    bool shown() const { return context_.shown(); }
    // The port bundle, fixed at first use.
    const DskPorts &ports() { return context_.ports(); }

    bool maximized() const { return maximized_; }
    DskWindowFrame frame() const;
    void closeMain();
    void quit();
    void restoreMain();
    void toggleMaximize();
    void syncMaximized();
    void onTray(DskTrayAction action);
    void onDrop(const DskDrop &drop);

    // The "新聊天窗" strip over the stage.
    bool layerOpen() const { return layerOpen_; }
    void newChat();
    void closeLayer();

    // Keys. The shell's map holds Enter only while there is no thread board.
    DskShortcutMap shortcutMap() const;
    // True when the key raised an intent (which has run).
    bool onKey(int key, Qt::KeyboardModifiers modifiers);
    void onShortcut(DskShortcutIntent intent);
    // Through the hits while there is a query, else through the rows.
    void step(int delta, bool wrap = false);
    DskDismissTarget dismissTarget() const;
    DskDismissTarget onDismiss();
    DskEditorDecision onEnter(bool shift);

Q_SIGNALS:
    void changed();

private:
    const DskDesktopShell &inputs() const { return context_.inputs(); }
    std::function<bool()> stillShown();

    DskShellContext &context_;
    DskShellList &list_;
    DskShellSearch &search_;
    DskShellCards &cards_;
    QList<QMetaObject::Connection> subscriptions_;
    bool maximized_ = false;
    bool layerOpen_ = false;
};

} // namespace orvane
