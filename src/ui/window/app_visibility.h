#pragma once

#include "core/base/app_lifecycle.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace orvane {

// Whether the program is in front of the user. The desktop's lifecycle: resumed while the
// application is active and the main window is shown; inactive while that window is shown but
// another program has the focus (still in front); hidden while the main window is hidden to the
// tray or minimised. Paused and detached do not happen on the desktop.
//
// One per process, so the chat page's read rule, the friend-request cue and the sounds never
// disagree about the one main window; the entry point gives it that window and installs it.
class AppVisibility final : public QObject
{
    Q_OBJECT
public:
    using Listener = std::function<void(bool foreground)>;

    // A process-wide object, not a handle passed down: the sound service is asked for a sound
    // from places that hold no engine services, and they must read the same main window.
    // Made on first use, after the application object; never destroyed.
    static AppVisibility &instance();

    // Tests make their own; the program uses instance().
    explicit AppVisibility(QObject *parent = nullptr);

    // Not reported yet, resumed and inactive are the foreground; paused, hidden and detached
    // are not.
    static bool isForegroundState(std::optional<AppLifecycleState> state)
    {
        return orvane::isForegroundState(state);
    }
    // The lifecycle state the desktop reports for the application's state and its main
    // window; none before the application has told its state.
    static std::optional<AppLifecycleState> lifecycleFor(std::optional<Qt::ApplicationState> app, bool windowShown,
                                                         bool minimised);

    // The main window whose visibility counts; without one only the application's state does.
    void watch(QWidget *window);
    std::optional<AppLifecycleState> lifecycleState() const;
    bool isForeground() const { return isForegroundState(lifecycleState()); }

    // Starts telling lifecycle changes to the listeners; once, later calls do nothing.
    void install();
    bool installed() const { return installed_; }
    // Installs, then adds a listener for the life of the process. It hears every change of
    // the foreground value, in the order listeners were added.
    void addListener(Listener listener);

    // A lifecycle change: when it flips the foreground value (or is the first one), every
    // listener hears the new value, then `changed` is emitted.
    void didChangeAppLifecycleState(AppLifecycleState state);
    // The application's state as the platform reported it last; tests report theirs.
    void setApplicationState(Qt::ApplicationState state);

Q_SIGNALS:
    // The same changes for objects that come and go (a chat page): the connection ends with
    // its receiver, where a listener would stay for good.
    void changed(bool foreground);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report();

    QPointer<QWidget> window_;
    std::optional<Qt::ApplicationState> appState_;
    std::vector<Listener> listeners_;
    std::optional<bool> lastForeground_;
    bool installed_ = false;
};

// The process's answer: AppVisibility::instance() made if needed, not installed.
bool appIsForeground();

} // namespace orvane
