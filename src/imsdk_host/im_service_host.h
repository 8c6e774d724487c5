#pragma once

#include "core/base/time_source.h"
#include "imsdk_host/guarded_tcp_server.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

namespace orvane {

class HostConnection;
class HostHttpServer;
class HostTcpServer;
class ImServiceSide;

// Serves one IM service on a TCP port: the wire protocol over WebSockets on "/im", one wire
// session per connection; uploads and stored files over HTTP; and the address discovery
// ("/lbs/webconf.jsp"). The service's file URLs point here once it listens.
class ImServiceHost final : public QObject
{
    Q_OBJECT
public:
    explicit ImServiceHost(std::shared_ptr<ImServiceSide> service, TimerSource &timers = systemTimers());
    ~ImServiceHost() override;

    // Applies to connections accepted after the next listen.
    void setConnectionLimits(ConnectionLimits limits) { limits_ = limits; }
    // The largest upload body (kWireMaxFileBytes unless set); set before listen. Tests use a
    // small one so that the cap is reached without moving 100 MiB.
    void setMaxFileBytes(qint64 bytes);
    // Listens on the address and port (0: any free port). False when it cannot.
    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    quint16 port() const { return port_; }
    // "http://<address>:<port>": files and discovery.
    QString baseUrl() const;
    // "ws://<address>:<port>/im": the wire protocol.
    QString imUrl() const;

    // The WebSocket clients connected now.
    int connectionCount() const { return int(connections_.size()); }
    // The TCP connections open now, WebSockets or not.
    int openConnections() const;

private:
    void acceptWebSockets();
    void release(HostConnection *connection);

    std::shared_ptr<ImServiceSide> service_;
    TimerSource &timers_;
    std::unique_ptr<HostHttpServer> http_;
    HostTcpServer *tcp_ = nullptr; // owned by http_
    QString host_;
    quint16 port_ = 0;
    ConnectionLimits limits_;
    qint64 maxFileBytes_;
    std::map<HostConnection *, std::unique_ptr<HostConnection>> connections_;
};

} // namespace orvane
