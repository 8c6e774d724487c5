// The development server's product API reading a request (the bytes of one HTTP/1.1 request):
// the framing and host checks, the body reading, the routes. "@token@" in the input stands for
// a live session token of a signed-in demo account. One server serves a thousand inputs in
// turn, then a fresh one takes over (what the inputs stored, uploads among them, would
// otherwise grow without end): a fault that needs state an earlier input made shows in the
// run that made it.
#include "fuzz_target.h"

#include "core/base/time_source.h"
#include "core/transport/http_byte_range.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_http_server.h"
#include "devserver/server/dev_server.h"
#include "devserver/server/dev_sessions.h"
#include "devserver/server/routes_files_multipart.h"
#include "imsdk_host/http_framing.h"
#include "imsdk_host/loopback_host.h"

#include <QStringList>

namespace {

using orvane::DevHttpRequest;
using orvane::DevReply;

constexpr quint16 kDevFuzzPort = 18080;

// The request line, the header lines and the body; none without a request line.
std::optional<DevHttpRequest> devRequestOf(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? bytes : bytes.left(end);
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> start = lines.takeFirst().trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1."))
        return std::nullopt;
    static const QStringList methods = {QStringLiteral("GET"), QStringLiteral("PUT"), QStringLiteral("DELETE"),
                                        QStringLiteral("POST"), QStringLiteral("HEAD"), QStringLiteral("OPTIONS"),
                                        QStringLiteral("PATCH")};
    DevHttpRequest request;
    request.method = methods.contains(QString::fromLatin1(start[0])) ? QString::fromLatin1(start[0]) : QStringLiteral("OTHER");
    request.url = QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(kDevFuzzPort) + start[1]);
    for (QByteArray line : lines) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    request.body = end < 0 ? QByteArray() : bytes.mid(end + 4);
    return request;
}

struct DevFuzzWorld
{
    std::unique_ptr<orvane::DevServer> server;
    QByteArray token;

    DevFuzzWorld()
    {
        server = std::make_unique<orvane::DevServer>(orvane::DevServer::Options{}, orvane::systemClock(),
                                                     orvane::systemTimers());
        const auto accounts = server->seedDemoAccounts();
        FUZZ_CHECK(!accounts.isEmpty());
        const auto account = server->accounts().byEmail(accounts.first().first);
        FUZZ_CHECK(account.has_value());
        token = server->sessions().open(account->accid, QStringLiteral("windows"), QStringLiteral("fuzz")).toUtf8();
        FUZZ_CHECK(!token.isEmpty());
    }
};

} // namespace

ORVANE_FUZZ_TARGET(dev_request, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    // Never destroyed at exit: Qt's SQL driver registry may be gone by then.
    static DevFuzzWorld *world = nullptr;
    static int served = 0;
    if (served++ % 1000 == 0) {
        delete world;
        world = new DevFuzzWorld;
    }
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bytes.replace("@token@", world->token);
    const std::optional<DevHttpRequest> request = devRequestOf(bytes);
    if (!request)
        return 0;

    const QByteArray range = [&] {
        for (const auto &[name, value] : request->headers) {
            if (name.compare("range", Qt::CaseInsensitive) == 0)
                return value;
        }
        return QByteArray();
    }();
    const orvane::HttpByteRange part = orvane::httpByteRange(range, request->body.size());
    switch (part.status) {
    case 200: FUZZ_CHECK(part.first == 0 && part.length == request->body.size()); break;
    case 206:
        FUZZ_CHECK(part.length > 0 && part.first >= 0 && part.first + part.length <= request->body.size());
        break;
    case 416: FUZZ_CHECK(part.length == 0); break;
    default: FUZZ_CHECK(false);
    }
    for (const auto &[name, value] : request->headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            (void)orvane::multipartFilePart(value, request->body, "file");
    }
    (void)orvane::loopbackHostAllowed(request->headers, kDevFuzzPort);
    // The server refuses such a request before anything reads it.
    if (orvane::hasAmbiguousFraming(request->headers))
        return 0;
    const DevReply reply = world->server->answer(*request, kDevFuzzPort);
    FUZZ_CHECK(reply.status >= 200 && reply.status <= 599);
    FUZZ_CHECK(!reply.body.is_null() || !reply.contentType.isEmpty());
    return 0;
}
