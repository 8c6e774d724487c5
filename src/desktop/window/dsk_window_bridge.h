#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane {

// Makes the main window frameless, once per window: the screens draw their own caption.
// True when it did so now. An in-memory mark on the window itself, since the program is one
// process; nothing off the desktop host.
bool dskArmMainFrame(QWidget &window);

// The live window port's hands on the main window: window calls made on the QWidget itself,
// and the window's close, move and resize events turned into the port's hooks.
class DskWindowBridge : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Whether a tray icon can bring a hidden window back; the system's answer by default.
        std::function<bool()> trayAvailable;
        // Ends the program after the main window is gone; QCoreApplication::quit by default.
        std::function<void()> endProgram;
        // Available geometries of the screens; the application's screens by default.
        std::function<QList<QRectF>()> screens;
        // Child chat windows, by the multi-window host; nothing happens without them.
        std::function<QCoro::Task<void>(QString title, QString windowId)> openChild;
        std::function<QCoro::Task<void>(QString windowId)> closeChild;
    };

    explicit DskWindowBridge(Hooks hooks = {});
    ~DskWindowBridge() override;

    // The main window; the bridge watches its events. May be set before it is first shown.
    void setWindow(QWidget *window);
    // Where the main window is found once it exists: the ports can be asked for before the
    // application root that is the window has been made, and bind to it on first use after.
    void setWindowSource(std::function<QWidget *()> source);
    QWidget *window() const;

    // Restores a minimised window, shows it and brings it to the front.
    void show();
    void focusWindow();
    // Hides the window, or minimises it where no tray icon could bring it back.
    void hide();
    void minimize();
    void toggleMaximize();
    void resize(DskResizeEdge edge);
    void drag();
    // The window's bounds when it is neither maximised nor full screen (its normal ones then).
    std::optional<DskWindowFrame> bounds() const;
    void setFrame(const DskWindowFrame &frame);
    QList<QRectF> screens() const;
    void setPreventClose(bool on) { preventClose_ = on; }
    bool preventClose() const { return preventClose_; }
    void setMinimumSize();
    void listenClose(std::function<void()> hook) { closeHook_ = std::move(hook); }
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
    // Runs when the main window hides (to the tray, or closed for good).
    void setHideHook(std::function<void()> hook) { hideHook_ = std::move(hook); }
    // Closes the main window for good and ends the program.
    void destroy();
    bool isMaximized() const;

    QCoro::Task<void> openChild(QString title, QString windowId);
    QCoro::Task<void> closeChild(QString windowId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *ensure();
    QWidget *bound() const;

    Hooks hooks_;
    mutable QPointer<QWidget> window_;
    std::function<QWidget *()> source_;
    std::function<void()> closeHook_;
    std::function<void()> frameHook_;
    std::function<void()> hideHook_;
    bool preventClose_ = false;
};

} // namespace orvane
