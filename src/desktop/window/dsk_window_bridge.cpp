/*
 * Carries out window calls on a QWidget that it can find on first use, and turns that widget's
 * events into hooks. Calls such as show() or drag() go through ensure(), which binds the widget
 * and has it made frameless; bounds(), isMaximized() and destroy() use bound(), which leaves the
 * window's look alone. Binding installs the bridge as event filter, so moves, resizes, hides and
 * closes reach eventFilter(). There a close is refused while preventClose_ is set and handed to
 * the close hook instead, or to hide() when there is none.
 */
#include "desktop/window/dsk_window_bridge.h"

#include "desktop/host/desktop_host.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>
#include <cmath>

namespace orvane {

namespace {

const char kArmedProperty[] = "orvaneFrameArmed";

Qt::Edges edgesOf(DskResizeEdge edge)
{
    switch (edge) {
    case DskResizeEdge::top:
        return Qt::TopEdge;
    case DskResizeEdge::left:
        return Qt::LeftEdge;
    case DskResizeEdge::right:
        return Qt::RightEdge;
    case DskResizeEdge::bottom:
        return Qt::BottomEdge;
    case DskResizeEdge::topLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case DskResizeEdge::bottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case DskResizeEdge::topRight:
        return Qt::TopEdge | Qt::RightEdge;
    case DskResizeEdge::bottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    }
    return {};
}

} // namespace

bool dskArmMainFrame(QWidget &window)
{
    if (!dskDesktopHost() || window.property(kArmedProperty).toBool())
        return false;
    // Marked before the flag changes, so that a hook run by the hide or show below cannot arm the
    // window a second time.
    window.setProperty(kArmedProperty, true);
    // Read first, since the flag change hides the window and isVisible() would then be false.
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::FramelessWindowHint, true); // hides a shown window
    if (shown)
        window.show();
    return true;
}

// These two hooks get a default because they are called without a test; the others are tested
// where they are used.
DskWindowBridge::DskWindowBridge(Hooks hooks) : hooks_(std::move(hooks))
{
    if (!hooks_.trayAvailable)
        hooks_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!hooks_.endProgram)
        hooks_.endProgram = [] { QCoreApplication::quit(); };
}

DskWindowBridge::~DskWindowBridge()
{
    if (window_)
        window_->removeEventFilter(this);
}

void DskWindowBridge::setWindow(QWidget *window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

void DskWindowBridge::setWindowSource(std::function<QWidget *()> source)
{
    source_ = std::move(source);
}

// The QPointer turns null when the widget is destroyed, so the next call asks the source again. A
// null answer from the source is not remembered either.
QWidget *DskWindowBridge::bound() const
{
    if (!window_ && source_) {
        if (QWidget *window = source_())
            const_cast<DskWindowBridge *>(this)->setWindow(window); // binding watches its events
    }
    return window_;
}

QWidget *DskWindowBridge::window() const
{
    return bound();
}

QWidget *DskWindowBridge::ensure()
{
    QWidget *window = bound();
    if (window)
        dskArmMainFrame(*window);
    return window;
}

void DskWindowBridge::show()
{
    QWidget *window = ensure();
    if (!window)
        return;
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

void DskWindowBridge::focusWindow()
{
    if (QWidget *window = ensure())
        window->activateWindow();
}

void DskWindowBridge::hide()
{
    QWidget *window = ensure();
    if (!window)
        return;
    if (hooks_.trayAvailable())
        window->hide();
    else
        window->showMinimized(); // a hidden window without a tray icon could never come back
}

void DskWindowBridge::minimize()
{
    if (QWidget *window = ensure())
        window->showMinimized();
}

void DskWindowBridge::toggleMaximize()
{
    QWidget *window = ensure();
    if (!window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void DskWindowBridge::resize(DskResizeEdge edge)
{
    QWidget *window = ensure();
    // windowHandle() is null until the widget has a native window, and it is that QWindow which
    // starts a resize led by the window system.
    if (!window || window->isFullScreen() || !window->windowHandle())
        return;
    window->windowHandle()->startSystemResize(edgesOf(edge));
}

void DskWindowBridge::drag()
{
    QWidget *window = ensure();
    if (!window || window->isFullScreen() || !window->windowHandle())
        return;
    window->windowHandle()->startSystemMove();
}

std::optional<DskWindowFrame> DskWindowBridge::bounds() const
{
    const QWidget *window = bound();
    if (!window)
        return std::nullopt;
    // A maximised window comes back at the size it had before.
    const bool enlarged = window->isMaximized() || window->isFullScreen();
    // The normal geometry is used only when Qt has a valid one; otherwise the current geometry
    // stands, even if enlarged.
    const QRect geometry = enlarged && window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    return DskWindowFrame{double(geometry.x()), double(geometry.y()), double(geometry.width()),
                          double(geometry.height())};
}

void DskWindowBridge::setFrame(const DskWindowFrame &frame)
{
    if (QWidget *window = ensure())
        window->setGeometry(int(std::lround(frame.x)), int(std::lround(frame.y)), int(std::lround(frame.width)),
                            int(std::lround(frame.height)));
}

QList<QRectF> DskWindowBridge::screens() const
{
    if (hooks_.screens)
        return hooks_.screens();
    QList<QRectF> geometries;
    // Available geometry leaves out task bars and docks, so frames are measured against the usable
    // area.
    for (const QScreen *screen : QGuiApplication::screens())
        geometries.append(QRectF(screen->availableGeometry()));
    return geometries;
}

void DskWindowBridge::setMinimumSize()
{
    if (QWidget *window = ensure())
        window->setMinimumSize(int(DskWindowFrame::kMinWidth), int(DskWindowFrame::kMinHeight));
}

void DskWindowBridge::destroy()
{
    // Cleared first: with it set, eventFilter() would refuse the close below and the window would
    // stay. The endProgram hook runs even when there is no window.
    preventClose_ = false;
    if (QWidget *window = bound())
        window->close();
    hooks_.endProgram();
}

bool DskWindowBridge::isMaximized() const
{
    const QWidget *window = bound();
    return window && window->isMaximized();
}

QCoro::Task<void> DskWindowBridge::openChild(QString title, QString windowId)
{
    if (hooks_.openChild)
        co_await hooks_.openChild(title, windowId);
}

QCoro::Task<void> DskWindowBridge::closeChild(QString windowId)
{
    if (hooks_.closeChild)
        co_await hooks_.closeChild(windowId);
}

// Returning false lets the window handle the event too, so the move, resize and hide hooks only
// listen.
bool DskWindowBridge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (frameHook_)
            frameHook_();
        break;
    case QEvent::Hide:
        if (hideHook_)
            hideHook_();
        break;
    case QEvent::Close:
        if (!preventClose_)
            break;
        // An ignored event makes QWidget::close() report a refusal, and returning true keeps the
        // window's own closeEvent() from running and accepting it.
        event->ignore();
        // The hook's owner decides how the window goes (to the tray, with its frame kept).
        if (closeHook_)
            closeHook_();
        else
            hide();
        return true;
    default:
        break;
    }
    return false;
}

} // namespace orvane

#include "moc_dsk_window_bridge.cpp"
