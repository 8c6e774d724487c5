#include "imsdk_host/host_http_server.h"

#include "core/base/json.h"
#include "core/transport/http_byte_range.h"
#include "imsdk/nim_storage_records.h"
#include "imsdk_host/host_tcp_server.h"
#include "imsdk_host/http_framing.h"
#include "imsdk_host/loopback_host.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_file_access.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/wire_session.h"
#include "imsdk_wire/wire_frame.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

namespace orvane {

namespace {

using Status = QHttpServerResponder::StatusCode;

QByteArray hostHeader(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The value of a header the request names exactly once; several of one name (two ranges
// given apart, say) count as none.
QByteArray hostSingleHeader(const QHttpServerRequest &request, const QByteArray &name)
{
    QByteArray found;
    int count = 0;
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0 && ++count == 1)
            found = value;
    }
    return count == 1 ? found : QByteArray();
}

bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    return hostHeader(request, "upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
}

void replyJson(QHttpServerResponder &responder, const Json &body, Status status = Status::Ok)
{
    responder.write(QByteArray::fromStdString(body.dump()), "application/json", status);
}

void replyError(QHttpServerResponder &responder, Status status, const char *message)
{
    replyJson(responder, Json{{"error", message}}, status);
}

// The account of the transfer token the request carries as "Authorization: Bearer <token>"
// (one that files.uploadToken gave a signed-in client); none without one.
std::optional<QString> hostBearerAccount(const QHttpServerRequest &request, ImServiceSide &service)
{
    const QByteArray authorization = hostHeader(request, "authorization").trimmed();
    const QByteArray prefix = "Bearer ";
    const QString token = authorization.startsWith(prefix)
                              ? QString::fromUtf8(authorization.mid(prefix.size()).trimmed())
                              : QString();
    if (token.isEmpty())
        return std::nullopt;
    return service.sessions().accountOfUploadToken(token);
}

bool hostNamedRightly(const QHttpServerRequest &request, const QTcpSocket *socket)
{
    return socket && loopbackHostAllowed(request.headers(), socket->localPort());
}

} // namespace

HostHttpServer::HostHttpServer(std::shared_ptr<ImServiceSide> service, QObject *parent)
    : QAbstractHttpServer(parent), service_(std::move(service)), maxFileBytes_(kWireMaxFileBytes)
{
}

HostHttpServer::~HostHttpServer() = default;

bool HostHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HostTcpServer::requestHandled(socket);
    if (connectionRefused(socket))
        return true;
    if (hasAmbiguousFraming(request.headers())) {
        refuseFraming(socket, "application/json", QByteArray::fromStdString(Json{{"error", "bad framing"}}.dump()));
        return true;
    }
    // Qt hands an unhandled request, upgrade or not, to missingHandler, which refuses it.
    if (!hostNamedRightly(request, socket))
        return false;
    const QString path = request.url().path();
    // Qt upgrades the connection when this answers true and writes nothing.
    if (isWebSocketUpgrade(request)) {
        if (path != QLatin1String("/im"))
            return false;
        // The WebSocket's own hello limit takes over from the request limit.
        GuardedTcpServer::stopRequestLimit(socket);
        return true;
    }

    QHttpServerResponder responder = makeResponder(request, socket);
    const auto method = request.method();
    if (method == QHttpServerRequest::Method::Post && path == QLatin1String(kWireUploadPath)) {
        upload(request, responder);
    } else if (method == QHttpServerRequest::Method::Get && path == QLatin1String("/lbs/webconf.jsp")) {
        replyJson(responder, Json{{"link", Json::array({utf8(imUrl_)})}});
    } else if (method == QHttpServerRequest::Method::Get) {
        download(request, responder);
    } else {
        replyError(responder, Status::NotFound, "not found");
    }
    return true;
}

void HostHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    if (!hostNamedRightly(request, socket))
        return replyError(responder, Status::MisdirectedRequest, "foreign host");
    replyError(responder, Status::NotFound, "not found");
}

void HostHttpServer::upload(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const std::optional<QString> account = hostBearerAccount(request, *service_);
    if (!account)
        return replyError(responder, Status::Unauthorized, "unknown upload token");
    // Shared, not copied: the stored file keeps the bytes Qt read.
    const QByteArray body = request.body();
    if (body.size() > maxFileBytes_)
        return replyError(responder, Status::PayloadTooLarge, "file too large");

    const QUrlQuery query = request.query();
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    QString scene = query.queryItemValue(QStringLiteral("scene"), QUrl::FullyDecoded);
    if (scene.isEmpty())
        scene = nimDefaultScene();
    const QString url = service_->files().store(body, name, scene, *account);
    replyJson(responder, Json{{"url", utf8(url)}});
}

void HostHttpServer::download(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    // Files go only to a signed-in client's account that may have them; one it may not have
    // is answered as if it did not exist.
    const std::optional<QString> account = hostBearerAccount(request, *service_);
    if (!account)
        return replyError(responder, Status::Unauthorized, "unknown transfer token");
    // Stored URLs are this host's base and the path as the service encoded it; the query
    // (a thumbnail size) names the same bytes.
    const QString url = service_->files().baseUrl() + request.url().path(QUrl::FullyEncoded);
    const ServiceFiles::File *file = fileForAccount(*service_, *account, url);
    if (!file)
        return replyError(responder, Status::NotFound, "no such file");

    // One range resumes or seeks in a large file (a video); anything else gets the whole file.
    const HttpByteRange range = httpByteRange(hostSingleHeader(request, "range"), file->bytes.size());
    responder.writeStatusLine(Status(range.status));
    responder.writeHeader("Accept-Ranges", "bytes");
    if (!range.contentRange.isEmpty())
        responder.writeHeader("Content-Range", range.contentRange);
    if (range.length > 0)
        responder.writeHeader("Content-Type", "application/octet-stream");
    responder.writeHeader("Content-Length", QByteArray::number(range.length));
    // Straight from the stored bytes into the socket's buffer: no slice is copied on the way.
    responder.writeBody(file->bytes.constData() + range.first, range.length);
}

} // namespace orvane

#include "moc_host_http_server.cpp"
