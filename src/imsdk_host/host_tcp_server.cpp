#include "imsdk_host/host_tcp_server.h"

#include "imsdk_host/request_meter.h"

#include <QTcpSocket>

namespace orvane {

HostTcpServer::HostTcpServer(ConnectionLimits limits, TimerSource &timers, qint64 maxBodyBytes, QObject *parent)
    : GuardedTcpServer(limits, timers, parent), maxBodyBytes_(maxBodyBytes)
{
}

void HostTcpServer::prepare(QTcpSocket *socket)
{
    // Answers go out as several small writes; with Nagle's algorithm the later ones wait
    // for the client's delayed acknowledgement (about 40 ms per answer).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    RequestMeter::watch(socket, maxBodyBytes_,
                        "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

void HostTcpServer::requestHandled(QTcpSocket *socket)
{
    if (!socket)
        return;
    RequestMeter::requestHandled(socket);
    restartRequestLimit(socket);
}

} // namespace orvane

#include "moc_host_tcp_server.cpp"
