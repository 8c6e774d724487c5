/*
 * Carries requests between Qt's HTTP server and a handler that knows nothing of sockets.
 * DevTcpServer puts a size watch on sockets, and DevHttpServer takes the parsed requests, turns
 * away those with doubtful framing, and passes the rest to answer(). That function checks host,
 * size and media type, parses JSON, and calls the handler with a DevRequest. The DevReply that
 * comes back is written out by write(), whether it is a result or a refusal.
 */
#include "devserver/server/dev_http_server.h"

#include "core/base/json_in.h"
#include "imsdk_host/http_framing.h"
#include "imsdk_host/loopback_host.h"
#include "imsdk_host/request_meter.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QVariant>

namespace orvane {

namespace {

const QString kDevTooLargeText = QStringLiteral("请求内容过大");
const QString kDevForeignHostText = QStringLiteral("请求的主机名不正确");
const QString kDevMediaTypeText = QStringLiteral("请求内容须为 JSON");

// The media type without its parameters: "application/json; charset=utf-8" is JSON.
QByteArray devMediaType(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

QString devMethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

} // namespace

QByteArray devFailureBytes(int status, const QString &msg)
{
    // The status serves both as the HTTP status and as the code inside the JSON body. Needed where
    // a reply is sent as finished bytes and not through write().
    return QByteArray::fromStdString(DevReply::fail(status, status, msg).body.dump());
}

DevTcpServer::DevTcpServer(qint64 maxBodyBytes, ConnectionLimits limits, TimerSource &timers, QObject *parent)
    : GuardedTcpServer(limits, timers, parent), maxBodyBytes_(maxBodyBytes)
{
}

void DevTcpServer::prepare(QTcpSocket *socket)
{
    // The refusal is put together in advance, status line included, because the watch takes it as
    // raw bytes. Content-Length counts the encoded bytes, which are more than the characters in a
    // Chinese text.
    const QByteArray body = devFailureBytes(413, kDevTooLargeText);
    RequestMeter::watch(socket, maxBodyBytes_,
                        "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void DevTcpServer::requestHandled(QTcpSocket *socket)
{
    if (!socket)
        return;
    RequestMeter::requestHandled(socket);
    restartRequestLimit(socket);
}

DevHttpServer::DevHttpServer(qint64 maxBodyBytes, Handler handler, QObject *parent)
    : QAbstractHttpServer(parent), maxBodyBytes_(maxBodyBytes), handler_(std::move(handler))
{
}

bool DevHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Done before any refusal, so the per-request bookkeeping on the socket also moves on for
    // requests that are turned away.
    DevTcpServer::requestHandled(socket);
    // Returning true tells Qt that the request is dealt with; false would send it on to
    // missingHandler() and a second reply. Here nothing more is written.
    if (connectionRefused(socket))
        return true;
    if (hasAmbiguousFraming(request.headers())) {
        refuseFraming(socket, "application/json; charset=utf-8",
                      devFailureBytes(400, QStringLiteral("请求格式不正确")));
        return true;
    }
    const DevHttpRequest in{devMethodName(request.method()), request.url(), request.headers(), request.body()};
    // Without a socket the port is given as 0. answer() gets all it needs as arguments and uses no
    // socket itself.
    write(request, socket, answer(in, socket ? socket->localPort() : 0, maxBodyBytes_, handler_));
    return true;
}

void DevHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    write(request, socket, DevReply::fail(404, 404, QStringLiteral("接口不存在")));
}

DevReply DevHttpServer::answer(const DevHttpRequest &request, quint16 port, qint64 maxBodyBytes, const Handler &handler)
{
    // The host is checked before the request is looked at any further, so a foreign name never
    // reaches the handler.
    if (!loopbackHostAllowed(request.headers, port))
        return DevReply::fail(421, 421, kDevForeignHostText);
    DevRequest in;
    // HTTP header names ignore case, so they are stored in lower case and a lookup such as
    // "content-type" finds "Content-Type".
    for (const auto &[name, value] : request.headers)
        in.headers.insert(name.toLower(), value);
    // A body of exactly the limit still passes.
    if (request.body.size() > maxBodyBytes)
        return DevReply::fail(413, 413, kDevTooLargeText);
    in.method = request.method;
    // The path stays percent-encoded, so an encoded slash inside a segment is not mistaken for a
    // separator.
    in.path = request.url.path(QUrl::FullyEncoded);
    in.query = QUrlQuery(request.url.query()); // as QHttpServerRequest::query() reads it
    in.rawBody = request.body;
    const QByteArray type = devMediaType(in.headers.value("content-type"));
    const bool json = type != "multipart/form-data";
    // A body with no content type is refused too, since the empty type is not "application/json".
    // An empty body passes whatever its type; multipart forms skip this check and the parsing, and
    // reach the handler as raw bytes.
    if (json && !in.rawBody.isEmpty() && type != "application/json")
        return DevReply::fail(415, 415, kDevMediaTypeText);
    // A body of nothing but white space counts as absent and leaves in.body at its default instead
    // of failing to parse.
    if (json && !in.rawBody.trimmed().isEmpty()) {
        std::optional<Json> body = parseJsonIn(in.rawBody);
        if (!body)
            return DevReply::fail(400, 400, QStringLiteral("请求格式不正确"));
        in.body = std::move(*body);
    }
    return handler(in);
}

void DevHttpServer::write(const QHttpServerRequest &request, QTcpSocket *socket, const DevReply &reply)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // A null JSON body marks a reply that brings its own bytes and content type, such as a file;
    // otherwise the JSON is serialized here.
    const bool raw = reply.body.is_null();
    const QByteArray bytes = raw ? reply.raw : QByteArray::fromStdString(reply.body.dump());
    // The responder writes straight to the connection, so status line, headers and body must
    // follow in this order.
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", raw ? reply.contentType : QByteArray("application/json; charset=utf-8"));
    responder.writeHeader("Content-Length", QByteArray::number(bytes.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(bytes);
}

} // namespace orvane

#include "moc_dev_http_server.cpp"
