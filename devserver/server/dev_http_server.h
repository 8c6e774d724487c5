#pragma once

#include "devserver/server/dev_reply.h"
#include "devserver/server/dev_request.h"
#include "imsdk_host/guarded_tcp_server.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QHttpServerRequest;
class QTcpSocket;

namespace orvane {

// The listening socket of the product API. Qt's HTTP server holds a whole request in memory
// before handing it over, so this cuts off a connection whose request grows past the body cap
// by more than its headers could explain, answering 413 in the envelope as it goes.
class DevTcpServer final : public GuardedTcpServer
{
    Q_OBJECT
public:
    DevTcpServer(qint64 maxBodyBytes, ConnectionLimits limits, TimerSource &timers, QObject *parent);
    static void requestHandled(QTcpSocket *socket);

protected:
    void prepare(QTcpSocket *socket) override;

private:
    qint64 maxBodyBytes_;
};

// One request of the product API as its HTTP face reads it, apart from Qt's request class so
// that it can also be made from bytes.
struct DevHttpRequest
{
    QString method; // "GET", "POST", …; "OTHER" for a method the API has no use for
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The HTTP face of the product API: turns each request into a DevRequest (JSON bodies read
// through parseJsonIn), hands it on and writes the reply. Every request passes here first: one
// whose Host is not this server's loopback address is refused (a web page the user opens
// could otherwise reach the server under a name it controls), and so is a body that is
// neither declared JSON nor a multipart upload (a page may post text/plain without asking).
class DevHttpServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<DevReply(DevRequest &)>;
    DevHttpServer(qint64 maxBodyBytes, Handler handler, QObject *parent = nullptr);

    // What the API answers to a request that came to `port`: the checks every request passes,
    // then the handler.
    static DevReply answer(const DevHttpRequest &request, quint16 port, qint64 maxBodyBytes, const Handler &handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static void write(const QHttpServerRequest &request, QTcpSocket *socket, const DevReply &reply);

    qint64 maxBodyBytes_;
    Handler handler_;
};

// The whole envelope of a failure as bytes, for answers written before any route runs.
QByteArray devFailureBytes(int status, const QString &msg);

} // namespace orvane
