#pragma once

#include "imsdk_host/guarded_tcp_server.h"

class QTcpSocket;

namespace orvane {

// The listening socket of the service host. Qt's HTTP server holds a whole request in memory
// before it hands it over, so this cuts off a connection whose request grows past the body
// cap by more than its headers could explain, answering 413 as it goes.
class HostTcpServer final : public GuardedTcpServer
{
    Q_OBJECT
public:
    // Bodies up to `maxBodyBytes` (the host's file cap) get through the metering.
    HostTcpServer(ConnectionLimits limits, TimerSource &timers, qint64 maxBodyBytes, QObject *parent = nullptr);

    // The request on the socket was handed over whole: the next one counts from zero.
    static void requestHandled(QTcpSocket *socket);

protected:
    void prepare(QTcpSocket *socket) override;

private:
    qint64 maxBodyBytes_;
};

} // namespace orvane
