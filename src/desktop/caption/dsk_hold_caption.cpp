/*
 * Wraps a hold page's content in a caption bar and resize edges. dskFitHoldCaptionFor decides
 * whether the window and ports qualify, then dskFitHoldCaption rebuilds the frame through the
 * page's frameContent. After that the bar and the edges work through callbacks that share
 * ownership of the ports.
 */
#include "desktop/caption/dsk_hold_caption.h"

#include "holds/hold_scaffold.h"
#include "desktop/caption/caption_bar.h"
#include "desktop/controls/dsk_resize_layer.h"
#include "desktop/host/desktop_host.h"
#include "desktop/window/dsk_desktop_window_service.h"
#include "desktop/window/dsk_window_bridge.h"
#include "desktop/window/dsk_window_chrome.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace orvane {

namespace {

// A live port over another engine's main window must not act for this one.
bool holdPortActsOn(const DskWindowMemory &port, const QWidget &window)
{
    // Only the live service is tied to a particular window, so it is told apart by its dynamic
    // type and its window compared by address.
    if (const auto *live = dynamic_cast<const DskDesktopWindowService *>(&port))
        return live->bridge().window() == &window;
    return true; // an in-memory port acts on no window at all
}

} // namespace

void dskFitHoldCaption(HoldScaffold &page, const DskPorts &ports)
{
    // The callbacks below outlive this call, so they capture shared pointers of their own and not
    // the `ports` reference.
    std::shared_ptr<DskWindowMemory> window = ports.window;
    std::shared_ptr<DskWindowChrome> chrome = ports.chrome;
    // Guards the close callback: if the page has been destroyed, self.data() gives null and not a
    // dangling pointer.
    QPointer<QWidget> self(&page);
    page.frameContent([&](QWidget *content) {
        auto *layer = new DskResizeLayer;
        layer->setObjectName(QStringLiteral("dsk-hold-frame"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DskCaptionBar(window, QString(), [chrome, self] {
            // As every page closes: the program keeps running in the tray.
            if (chrome)
                chrome->closeToTray(DskWindowChrome::frameOf(self.data()));
        }));
        // The stretch factor gives the content the height that the caption bar leaves over.
        column->addWidget(content, 1);
        layer->setChild(body);
        layer->setResizeAction([window](DskResizeEdge edge) { window->resize(edge); });
        return layer;
    });
}

bool dskFitHoldCaptionFor(HoldScaffold &page, const QWidget &window, DskPortHold &hold)
{
    const std::optional<DskPorts> ports = hold.current();
    // The order matters: `ports` must be known to hold a value before the last test dereferences
    // it.
    if (!dskDesktopHost() || !ports || !window.windowFlags().testFlag(Qt::FramelessWindowHint)
        || !holdPortActsOn(*ports->window, window))
        return false;
    dskFitHoldCaption(page, *ports);
    return true;
}

} // namespace orvane
