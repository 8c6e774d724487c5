#pragma once

#include "imsdk_host/client_frame_scan.h"

#include <QObject>
#include <functional>

class QTcpSocket;

namespace orvane {

// Keeps client frames without a mask from reaching the WebSocket on a carrier: Qt's takes
// them as they come. It looks at the bytes waiting in the kernel each time the carrier is
// about to read and lets the carrier read no further than it has looked, so it follows every
// frame head; from an unmasked frame on nothing more is handed over. A child of the carrier.
class CarrierFrameGuard final : public QObject
{
    Q_OBJECT
public:
    // `onUnmasked` runs once, on a later turn.
    CarrierFrameGuard(QTcpSocket *carrier, std::function<void()> onUnmasked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drain();

    QTcpSocket *carrier_;
    std::function<void()> onUnmasked_;
    ClientFrameScan scan_;
};

} // namespace orvane
