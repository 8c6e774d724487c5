#include "app/root/ovix_app.h"

#include "desktop/boot/boot_canvas.h"
#include "desktop/boot/boot_trace.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

OvixApp::OvixApp(AppServices services, BootTraceRing &ring, QWidget *parent)
    : QWidget(parent), services_(std::move(services)), ring_(ring)
{
    setObjectName(QStringLiteral("ovix-app"));
    setWindowTitle(Brand::current().welcomeName);
    resize(kInitialSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new DskBootCanvas(ring_, this);
    layout->addWidget(page_);
    ring_.trace(QStringLiteral("home-init"), QStringLiteral("ok"));
    page_->installEventFilter(this);
}

OvixApp::~OvixApp() = default;

bool OvixApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == page_ && event->type() == QEvent::Paint && !framed_) {
        framed_ = true;
        // After the frame, not inside its paint: the line marks a picture on screen.
        QPointer<OvixApp> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->ring_.trace(QStringLiteral("home-frame"), QStringLiteral("ok"));
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
