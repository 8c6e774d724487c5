#include "imsdk_host/host_tcp_server.h"

#include <QTcpSocket>
#include <QVariant>

namespace orvane {

namespace {

// Room for the request line and headers on top of the largest body.
constexpr qint64 kHostRequestSlack = qint64(1) << 20;
// The bytes of the request being read, kept on its socket.
constexpr const char *kHostRequestBytes = "orvaneRequestBytes";

void meterIncoming(QTcpSocket *socket, qint64 maxBodyBytes)
{
    // Runs before the HTTP server's reader (connected first), so what is available now is
    // exactly what arrived since that reader last took everything.
    const qint64 bytes = socket->property(kHostRequestBytes).toLongLong() + socket->bytesAvailable();
    socket->setProperty(kHostRequestBytes, bytes);
    if (bytes <= maxBodyBytes + kHostRequestSlack)
        return;
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace

HostTcpServer::HostTcpServer(ConnectionLimits limits, TimerSource &timers, qint64 maxBodyBytes, QObject *parent)
    : GuardedTcpServer(limits, timers, parent), maxBodyBytes_(maxBodyBytes)
{
}

void HostTcpServer::prepare(QTcpSocket *socket)
{
    // Answers go out as several small writes; with Nagle's algorithm the later ones wait
    // for the client's delayed acknowledgement (about 40 ms per answer).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, socket,
            [socket, maxBodyBytes = maxBodyBytes_] { meterIncoming(socket, maxBodyBytes); });
}

void HostTcpServer::requestHandled(QTcpSocket *socket)
{
    if (!socket)
        return;
    socket->setProperty(kHostRequestBytes, qint64(0));
    restartRequestLimit(socket);
}

} // namespace orvane
