/*
 * Ties one service to one listening port. Listening creates the TCP server, binds the HTTP server
 * to it and publishes the resulting address to discovery and to the file store. Upgraded sockets
 * then arrive through the HTTP server's signal, and each one still connected is wrapped in a
 * connection object that shares the service. A map owns these objects until they report that they
 * are finished.
 */
#include "imsdk_host/im_service_host.h"

#include "imsdk_host/host_connection.h"
#include "imsdk_host/host_http_server.h"
#include "imsdk_host/host_tcp_server.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_files.h"
#include "imsdk_wire/wire_frame.h"

#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

namespace orvane {

namespace {

// The TCP socket under an accepted WebSocket. Qt 6.4 leaves it a child of the listening
// socket and offers no other way to its write buffer.
QTcpSocket *hostCarrierOf(const QTcpServer *server, const QWebSocket &socket)
{
    for (QTcpSocket *candidate : server->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
        // The port alone could match two clients on different addresses, so both parts of the peer
        // are compared.
        if (candidate->peerPort() == socket.peerPort() && candidate->peerAddress() == socket.peerAddress())
            return candidate;
    }
    return nullptr;
}

} // namespace

ImServiceHost::ImServiceHost(std::shared_ptr<ImServiceSide> service, TimerSource &timers)
    : service_(std::move(service)), timers_(timers), http_(std::make_unique<HostHttpServer>(service_)),
      maxFileBytes_(kWireMaxFileBytes)
{
    connect(http_.get(), &HostHttpServer::newWebSocketConnection, this, &ImServiceHost::acceptWebSockets);
}

ImServiceHost::~ImServiceHost()
{
    // Sessions end before the sockets and the server go.
    connections_.clear();
    http_.reset();
}

void ImServiceHost::setMaxFileBytes(qint64 bytes)
{
    // Kept for the TCP server that listen builds; one already listening holds on to the cap it was
    // constructed with.
    maxFileBytes_ = bytes;
    http_->setMaxFileBytes(bytes);
}

bool ImServiceHost::listen(const QHostAddress &address, quint16 port)
{
    // A host listens once. A failed attempt leaves tcp_ null, so listen can be called again with
    // another address or port.
    if (tcp_)
        return false;
    auto *tcp = new HostTcpServer(limits_, timers_, maxFileBytes_, http_.get());
    if (!tcp->listenGuarded(address, port)) {
        delete tcp;
        return false;
    }
    tcp_ = tcp;
    http_->bind(tcp_);
    // Read back from the server because a requested port of 0 becomes a real one only now. Both
    // URLs below are built from port_ and host_, so these come first.
    port_ = tcp_->serverPort();
    // An address that means "every interface" is reached here through the loopback one.
    const bool any = address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
    host_ = any ? QStringLiteral("127.0.0.1") : address.toString();
    http_->setImUrl(imUrl());
    service_->files().setBaseUrl(baseUrl());
    return true;
}

QString ImServiceHost::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host_);
    url.setPort(port_);
    return url.toString();
}

QString ImServiceHost::imUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host_);
    url.setPort(port_);
    url.setPath(QStringLiteral("/im"));
    return url.toString();
}

int ImServiceHost::openConnections() const { return tcp_ ? tcp_->openConnections() : 0; }

void ImServiceHost::acceptWebSockets()
{
    while (std::unique_ptr<QWebSocket> socket = http_->nextPendingWebSocketConnection()) {
        // A socket that closed while it waited in the queue has already sent its disconnected
        // signal; a connection made for it now would miss that and linger in the map.
        if (socket->state() != QAbstractSocket::ConnectedState)
            continue;
        QTcpSocket *carrier = tcp_ ? hostCarrierOf(tcp_, *socket) : nullptr;
        if (carrier)
            GuardedTcpServer::watchAgain(carrier);
        auto connection = std::make_unique<HostConnection>(std::move(socket), carrier, service_, timers_,
                                                           limits_.helloLimit);
        // The raw pointer serves as map key and stays valid after ownership moves into the map.
        HostConnection *key = connection.get();
        connect(key, &HostConnection::finished, this, [this, key] {
            // Not inside the connection's own call stack: it may be handling a frame.
            QMetaObject::invokeMethod(this, [this, key] { release(key); }, Qt::QueuedConnection);
        });
        connections_.emplace(key, std::move(connection));
    }
}

void ImServiceHost::release(HostConnection *connection) { connections_.erase(connection); }

} // namespace orvane

#include "moc_im_service_host.cpp"
