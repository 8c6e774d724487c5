/*
 * Runs a real HTTP server on loopback that records each request and answers it from scripted
 * replies. Requests arrive in handle(), which stores them, looks up a route and writes the reply
 * at once, after a delay, in part or not at all. Responders left unanswered and the unsent ends of
 * bodies wait in member lists, from which answerHeld() and releaseBodies() later finish them. It
 * all runs on the event loop, which must be spinning for requests, delays and closes to happen.
 */
#include "fake_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>
#include <utility>

namespace orvane::test {
namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    // A request with this name can still match a "*" route.
    default: return "UNKNOWN";
    }
}

} // namespace

FakeReply FakeReply::json(int status, const QByteArray &body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"content-type", "application/json"}};
    return reply;
}

FakeReply FakeReply::ok(const QByteArray &data)
{
    // The data is spliced in as it stands, so it must already be JSON: a string needs its own
    // quotes.
    return json(200, QByteArrayLiteral("{\"code\":0,\"data\":") + data + '}');
}

FakeReply FakeReply::never()
{
    FakeReply reply;
    reply.mode = Mode::NeverAnswer;
    return reply;
}

FakeReply FakeReply::close()
{
    FakeReply reply;
    reply.mode = Mode::CloseConnection;
    return reply;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first match wins; a missing header reads as empty, like one sent without a value.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeServer::FakeServer() : server_(std::make_unique<QHttpServer>())
{
    // No routes are registered with QHttpServer itself, so every request lands here. The responder
    // is move-only; a shared pointer lets lists and delayed lambdas hold it.
    server_->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::make_shared<QHttpServerResponder>(std::move(responder)));
    });
    tcp_ = new QTcpServer(server_.get());
    // Port 0 lets the system pick a free one, which is known only after listening.
    if (!tcp_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("fake server cannot listen");
    port_ = tcp_->serverPort();
    server_->bind(tcp_);
}

FakeServer::~FakeServer()
{
    heldBodies_.clear();
    heldResponders_.clear();
    // Takes tcp_, its child, along, and so cancels the pending timers that have tcp_ as their
    // context.
    server_.reset();
}

QString FakeServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void FakeServer::on(const QString &route, FakeReply reply)
{
    on(route, QList<FakeReply>{std::move(reply)});
}

void FakeServer::on(const QString &route, QList<FakeReply> replies)
{
    // handle() copies the handler out of routes_ for each request; the shared queue makes those
    // copies use up one list. The list must not be empty, as first() needs an entry.
    auto queue = std::make_shared<QList<FakeReply>>(std::move(replies));
    routes_.insert(route, [queue](const RecordedRequest &) {
        return queue->size() > 1 ? queue->takeFirst() : queue->first();
    });
}

void FakeServer::on(const QString &route, std::function<FakeReply(const RecordedRequest &)> handler)
{
    routes_.insert(route, std::move(handler));
}

int FakeServer::count(const QString &route) const
{
    const QString method = route.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, so a decoded path may contain spaces. Only the decoded
    // path is compared here, unlike in handle().
    const QString path = route.section(QLatin1Char(' '), 1);
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest &r) {
        return (method == QStringLiteral("*") || QString::fromLatin1(r.method) == method) && r.path == path;
    }));
}

void FakeServer::closeConnections()
{
    for (QTcpSocket *socket : tcp_->findChildren<QTcpSocket *>())
        socket->abort();
}

namespace {
// Writes the reply; returns the part of the body held back by holdBodyAfter.
QByteArray fakeServerWrite(QHttpServerResponder &responder, const FakeReply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    // Always the full length, even when part is held back, so the client keeps waiting for the
    // rest. With a 10-byte body and holdBodyAfter 4, the head says 10, 4 bytes go out and the last
    // 6 are returned.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    if (reply.holdBodyAfter < 0 || reply.holdBodyAfter >= reply.body.size()) {
        responder.writeBody(reply.body);
        return {};
    }
    const QByteArray sent = reply.body.left(reply.holdBodyAfter);
    if (!sent.isEmpty())
        responder.writeBody(sent);
    return reply.body.mid(reply.holdBodyAfter);
}
} // namespace

void FakeServer::answerHeld(const FakeReply &reply)
{
    // Emptying the list first means each request is answered once. The reply's mode and delay play
    // no part here.
    for (const std::shared_ptr<void> &holder : std::exchange(waiting_, {})) {
        const QByteArray rest = fakeServerWrite(*std::static_pointer_cast<QHttpServerResponder>(holder), reply);
        if (!rest.isEmpty())
            heldBodies_.append({holder, rest});
    }
}

void FakeServer::releaseBodies()
{
    for (const auto &[holder, rest] : std::exchange(heldBodies_, {}))
        std::static_pointer_cast<QHttpServerResponder>(holder)->writeBody(rest);
}

void FakeServer::handle(const QHttpServerRequest &request, std::shared_ptr<void> holder)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path();
    recorded.rawPath = request.url().path(QUrl::FullyEncoded);
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded);
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded before the handler runs, so a handler that looks at requests() or last() already
    // sees this request.
    requests_.append(recorded);

    std::function<FakeReply(const RecordedRequest &)> handler;
    // The order is sent path with the exact method, sent path with "*", then the decoded path
    // likewise, so "* /a%20b" beats "GET /a b".
    for (const QString &path : {recorded.rawPath, recorded.path}) {
        for (const QString &method : {QString::fromLatin1(recorded.method), QStringLiteral("*")}) {
            if (!handler)
                handler = routes_.value(method + QLatin1Char(' ') + path);
        }
    }
    const FakeReply reply = handler ? handler(recorded) : FakeReply::json(404, {});

    auto responder = std::static_pointer_cast<QHttpServerResponder>(holder);
    switch (reply.mode) {
    case FakeReply::Mode::NeverAnswer:
        heldResponders_.append(holder);
        waiting_.append(holder);
        return;
    case FakeReply::Mode::CloseConnection:
        heldResponders_.append(holder);
        // Deferred to the event loop so that the socket isn't aborted while its request is still
        // being handled. This drops all open connections, not just this one.
        QTimer::singleShot(0, tcp_, [this] { closeConnections(); });
        return;
    case FakeReply::Mode::Answer:
        break;
    }
    // Captures the reply and responder by value because a delayed run happens after handle() has
    // returned.
    const auto answer = [this, holder, responder, reply] {
        const QByteArray rest = fakeServerWrite(*responder, reply);
        if (!rest.isEmpty())
            heldBodies_.append({holder, rest});
    };
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, tcp_, answer);
    else
        answer();
}

} // namespace orvane::test
