#include "core/transport/core_transport.h"

#include "core/transport/core_exception.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"
#include "core/base/json_in.h"
#include "core/transport/kick_hub.h"

#include <QCoro/QCoroFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUtf8StringView>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace orvane {

CoreTransport::CoreTransport(QString apiBase, TimerSource &timers) : apiBase_(std::move(apiBase)), timers_(timers) {}

CoreTransport::~CoreTransport() { reset(); }

QNetworkAccessManager *CoreTransport::client()
{
    if (!client_) {
        client_ = new Http1Client(this);
        // Redirects stay on the origin the bearer token was meant for.
        client_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return client_;
}

void CoreTransport::reset()
{
    QNetworkAccessManager *closing = std::exchange(client_, nullptr);
    const auto exchanges = std::exchange(inFlight_, {});
    for (const auto &exchange : exchanges) {
        if (exchange)
            exchange->abortForReset();
    }
    if (closing)
        closing->deleteLater();
}

QString CoreTransport::messageFrom(const QByteArray &body)
{
    if (body.isEmpty())
        return QStringLiteral("core 无响应");
    const std::optional<Json> decoded = parseJsonIn(body);
    if (decoded && decoded->is_object()) {
        const auto msg = decoded->find("msg");
        if (msg != decoded->end() && msg->is_string())
            return jsonText(*msg);
    }
    return QStringLiteral("core 调用失败");
}

Json CoreTransport::payload(int status, const QByteArray &body, const std::optional<QString> &bearer,
                            std::optional<Json> parsed)
{
    Json envelope = Json::object();
    if (!body.isEmpty()) {
        // Bad or too deeply nested JSON fails the call.
        Json decoded = parsed ? std::move(*parsed) : parseJsonInOrThrow(body);
        if (decoded.is_object())
            envelope = std::move(decoded);
    }
    std::optional<Json> code;
    if (const auto it = envelope.find("code"); it != envelope.end())
        code = *it;
    const bool codeFails = code && code->is_number_integer() && *code != Json(0);
    if (status < 400 && !codeFails) {
        // Moved out of the envelope, which goes here: a copy would double the work of a long
        // reply on the UI thread.
        const auto data = envelope.find("data");
        return data != envelope.end() ? Json(std::move(*data)) : Json();
    }
    emitIfSessionReplaced(code, bearer);
    std::optional<Json> data;
    if (const auto it = envelope.find("data"); it != envelope.end() && it->is_object())
        data = *it;
    throw CoreException(status, messageFrom(body), code, std::move(data));
}

QCoro::Task<Json> CoreTransport::jsonAny(JsonRequest request)
{
    // Outside the guarded part: a base that gives no URL is a format failure.
    const QUrl url = buildCoreUrl(apiBase_, request.path, request.query);
    static const QStringList methods = {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PATCH"),
                                        QStringLiteral("PUT"), QStringLiteral("DELETE")};
    if (!methods.contains(request.method))
        throw CoreException(0, QStringLiteral("unsupported method ") + request.method);

    HttpExchange *exchange = nullptr;
    try {
        QNetworkRequest http(url);
        useHttp1(http);
        http.setRawHeader("accept", "application/json");
        QByteArray bodyBytes;
        if (request.body) {
            http.setRawHeader("content-type", "application/json");
            bodyBytes = QByteArray::fromStdString(request.body->dump(-1, ' ', false, Json::error_handler_t::replace));
        }
        for (const auto &[name, value] : request.headers)
            http.setRawHeader(headerValueBytes(name), headerValueBytes(value));
        if (request.bearer)
            http.setRawHeader("authorization", QByteArrayLiteral("Bearer ") + headerValueBytes(*request.bearer));

        // Without a body no data is handed over at all: Qt would send an empty one as
        // "Content-Length: 0" and never report the request as sent.
        const QByteArray verb = request.method.toLatin1();
        QNetworkReply *reply = request.body ? client()->sendCustomRequest(http, verb, bodyBytes)
                                            : client()->sendCustomRequest(http, verb);
        // The exchange owns itself: it outlives this transport when the transport goes first.
        exchange = new HttpExchange(reply, timers_, kLimit);
        inFlight_.append(exchange);
        QPointer<CoreTransport> self(this);
        co_await exchange->finished();

        exchange->deleteLater();
        if (self)
            inFlight_.removeAll(exchange);
        if (exchange->outcome() == HttpExchange::Outcome::Failed)
            std::rethrow_exception(exchange->failure());
        const QByteArray body = exchange->body();
        if (!QUtf8StringView(body).isValidUtf8())
            throw FormatException(QStringLiteral("Unexpected extension byte: the reply body is not valid UTF-8"));
        const int status = exchange->status();
        std::optional<Json> parsed;
        if (body.size() >= kOffThreadParseBytes) {
            // A long reply (a large team's members, a long friend list) would hold the UI for
            // milliseconds; a body that does not decode is decoded again below for its error.
            parsed = co_await QtConcurrent::run([body] { return parseJsonIn(body); });
        }
        co_return payload(status, body, request.bearer, std::move(parsed));
    } catch (const CoreException &) {
        throw;
    } catch (const std::exception &e) {
        throw CoreException::wrapping(e);
    }
}

QCoro::Task<Json> CoreTransport::json(JsonRequest request)
{
    Json data = co_await jsonAny(std::move(request));
    co_return data.is_object() ? data : Json::object();
}

} // namespace orvane

#include "moc_core_transport.cpp"
