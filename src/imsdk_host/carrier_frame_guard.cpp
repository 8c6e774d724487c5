#include "imsdk_host/carrier_frame_guard.h"

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <sys/socket.h>

namespace orvane {

namespace {
constexpr qint64 kGuardLook = 64 * 1024;
} // namespace

CarrierFrameGuard::CarrierFrameGuard(QTcpSocket *carrier, std::function<void()> onUnmasked)
    : QObject(carrier), carrier_(carrier), onUnmasked_(std::move(onUnmasked))
{
    for (QSocketNotifier *notifier : carrier->findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->installEventFilter(this);
    }
}

bool CarrierFrameGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::SockAct)
        return QObject::eventFilter(watched, event);
    if (!scan_.sound()) {
        drain();
        return true;
    }
    QByteArray look(kGuardLook, Qt::Uninitialized);
    const auto seen = ::recv(int(carrier_->socketDescriptor()), look.data(), size_t(look.size()), MSG_PEEK | MSG_DONTWAIT);
    if (seen <= 0)
        return false; // the end of the stream or an error: the carrier's own read sees to it
    const qsizetype sound = scan_.take(QByteArrayView(look.constData(), seen));
    // The carrier reads up to its buffer limit: exactly what was looked at.
    carrier_->setReadBufferSize(carrier_->bytesAvailable() + sound);
    if (sound == seen)
        return false;
    QPointer<CarrierFrameGuard> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->onUnmasked_)
                self->onUnmasked_();
        },
        Qt::QueuedConnection);
    if (sound > 0)
        return false; // the rest is drained on the next look
    drain();
    return true;
}

void CarrierFrameGuard::drain()
{
    // What follows an unmasked frame is never handed over; taking it keeps the socket from
    // waking the loop again while the connection closes.
    QByteArray sink(kGuardLook, Qt::Uninitialized);
    while (::recv(int(carrier_->socketDescriptor()), sink.data(), size_t(sink.size()), MSG_DONTWAIT) > 0) {
    }
}

} // namespace orvane

#include "moc_carrier_frame_guard.cpp"
