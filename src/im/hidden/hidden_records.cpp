/*
 * Talks to the hidden-records endpoint and turns its answers into snapshots. A client call of
 * fetch or put goes through send, which runs the stored transport and hands its result to
 * decodeHiddenRecordsReply; for a put, encodeHiddenRecordsPut builds the body first. Transport
 * trouble travels as a result with status 0, which the decoder rejects like any status other than
 * 200, so callers see one kind of failure: none. The transport is a replaceable function, with
 * hiddenTransport as the one used when only timers are given.
 */
#include "im/hidden/hidden_records.h"

#include "core/base/json.h"
#include "core/base/json_in.h"
#include "core/transport/core_url.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"

#include <QBuffer>
#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <memory>

namespace orvane {

QCoro::Task<HiddenTransportResult> hiddenTransport(QString bearer, std::optional<QByteArray> jsonBody, QString method,
                                                   std::chrono::milliseconds timeout, QUrl url, TimerSource &timers)
{
    // Checked before a client is made: the bearer text ends up in a raw header, so a value that
    // headerValueSafe rejects must never reach setRawHeader. A URL with another scheme, such as a
    // file path, ends here too.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || !headerValueSafe(bearer))
        co_return HiddenTransportResult{};
    try {
        // Its own client, deleted at the end: the connection never outlives the request.
        auto client = makeHttpClient();
        QNetworkRequest request(url);
        useHttp1(request);
        // The token goes to this address only: a redirect is an answer other than 200.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("accept", "application/json");
        request.setRawHeader("authorization", QByteArrayLiteral("Bearer ") + bearer.toUtf8());
        QNetworkReply *reply = nullptr;
        // Depends on the body, not on the method: a PUT without a body goes out with empty content
        // and no content type.
        if (jsonBody)
            request.setRawHeader("content-type", "application/json");
        // Any method text other than "PUT" is sent as a GET, and a body given with it is not sent.
        if (method == QLatin1String("PUT"))
            reply = client->put(request, jsonBody.value_or(QByteArray()));
        else
            reply = client->get(request);
        // The exchange goes before the client that owns its reply.
        auto exchange = std::make_unique<HttpExchange>(reply, timers, timeout);
        co_await exchange->finished();
        // Status and body are read only once the exchange has replied; every other outcome becomes
        // the default result with status 0.
        if (exchange->outcome() != HttpExchange::Outcome::Replied)
            co_return HiddenTransportResult{};
        // Stateless makes a multi-byte sequence cut off at the end of the body count as an error;
        // otherwise the decoder would hold it back, waiting for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString body = decoder.decode(exchange->body());
        // Must follow the assignment above: decode() works lazily, and the conversion to QString
        // is what runs it and sets the error flag.
        if (decoder.hasError())
            co_return HiddenTransportResult{};
        // The status is passed on unjudged: a 404 with a readable body comes back as 404 with its
        // text, and decodeHiddenRecordsReply decides what counts.
        co_return HiddenTransportResult{exchange->status(), std::move(body)};
    } catch (...) {
        co_return HiddenTransportResult{};
    }
}

std::optional<HiddenRecordsSnapshot> decodeHiddenRecordsReply(const HiddenTransportResult &result)
{
    if (result.status != 200 || result.body.isEmpty())
        return std::nullopt;
    const std::optional<Json> parsed = parseJsonIn(result.body);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto code = parsed->find("code");
    // Compared as a double, so both 0 and 0.0 pass, while the text "0" fails is_number and rejects
    // the reply.
    if (code == parsed->end() || !code->is_number() || code->get<double>() != 0)
        return std::nullopt;
    const auto data = parsed->find("data");
    if (data == parsed->end() || !data->is_object())
        return std::nullopt;
    HiddenRecordsSnapshot snapshot;
    // An absent mode keeps the snapshot's default, device. A mode of another JSON type, null
    // included, rejects the whole reply instead of passing for that default.
    if (const auto mode = data->find("mode"); mode != data->end()) {
        if (!mode->is_string())
            return std::nullopt;
        snapshot.mode = decodeHiddenMode(jsonText(*mode));
    }
    // More lenient than the mode: missing or non-array keys give an empty set, and the reply still
    // counts. Duplicates collapse in the set.
    if (const auto keys = data->find("keys"); keys != data->end() && keys->is_array()) {
        for (const Json &item : *keys) {
            if (!item.is_string())
                continue;
            // Kept trimmed: keys compare as exact texts, and rows give trimmed ones.
            const QString key = jsonText(item).trimmed();
            if (isHiddenConversationKey(key))
                snapshot.keys.insert(key);
        }
    }
    return snapshot;
}

QString hiddenIsoTime(Instant at)
{
    // An Instant counts microseconds, so the division drops the part below a millisecond:
    // 1,500,999 becomes 1500 ms and prints as 1970-01-01T00:00:01.500Z.
    return QDateTime::fromMSecsSinceEpoch(at / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray encodeHiddenRecordsPut(const QList<HiddenKeyChange> &changes, std::optional<HiddenStorageMode> mode,
                                  std::optional<Instant> modeAt)
{
    Json body = Json::object();
    // Without a mode the member is left out entirely, not written as null.
    if (mode)
        body["mode"] = utf8(encodeHiddenMode(*mode));
    if (modeAt)
        body["mode_at"] = utf8(hiddenIsoTime(*modeAt));
    // Started as an array so that an empty change list is written as [] and not as null.
    Json list = Json::array();
    for (const HiddenKeyChange &change : changes) {
        Json item = Json::object();
        item["key"] = utf8(change.key);
        item["hidden"] = change.hidden;
        item["at"] = utf8(hiddenIsoTime(change.at));
        list.push_back(std::move(item));
    }
    body["changes"] = std::move(list);
    return QByteArray::fromStdString(body.dump());
}

namespace {

QUrl hiddenRecordsUri(QString apiBase)
{
    if (apiBase.endsWith(QLatin1Char('/')))
        apiBase.chop(1);
    return QUrl(apiBase + QStringLiteral("/api/v1/me/hidden-records"));
}

} // namespace

HiddenRecordsClient::HiddenRecordsClient(QString apiBase, std::chrono::milliseconds timeLimit, TimerSource &timers)
    : HiddenRecordsClient(std::move(apiBase), timeLimit,
                          [&timers](QString bearer, std::optional<QByteArray> jsonBody, QString method,
                                    std::chrono::milliseconds timeout, QUrl url) {
                              // This lambda is no coroutine: it only moves its arguments on and
                              // returns the task. The timers are held by reference, so they must
                              // outlive the client and any call still running.
                              return hiddenTransport(std::move(bearer), std::move(jsonBody), std::move(method),
                                                     timeout, std::move(url), timers);
                          })
{
}

HiddenRecordsClient::HiddenRecordsClient(QString apiBase, std::chrono::milliseconds timeLimit,
                                         HiddenTransport transport)
    : uri_(hiddenRecordsUri(std::move(apiBase))), timeLimit_(timeLimit), transport_(std::move(transport))
{
}

QCoro::Task<std::optional<HiddenRecordsSnapshot>> HiddenRecordsClient::fetch(QString token)
{
    return send(std::move(token), QStringLiteral("GET"), std::nullopt);
}

QCoro::Task<std::optional<HiddenRecordsSnapshot>> HiddenRecordsClient::put(QString token,
                                                                          QList<HiddenKeyChange> changes,
                                                                          std::optional<HiddenStorageMode> mode,
                                                                          std::optional<Instant> modeAt)
{
    // The body is encoded before send is entered, so the running request holds finished bytes and
    // does not need the list of changes.
    return send(std::move(token), QStringLiteral("PUT"), encodeHiddenRecordsPut(changes, mode, modeAt));
}

QCoro::Task<std::optional<HiddenRecordsSnapshot>> HiddenRecordsClient::send(QString token, QString method,
                                                                           std::optional<QByteArray> jsonBody)
{
    // Copies: the call may outlive the client.
    const HiddenTransport transport = transport_;
    const QUrl uri = uri_;
    const std::chrono::milliseconds limit = timeLimit_;
    HiddenTransportResult result;
    try {
        // Inside the try because the transport may be any function the constructor was given: one
        // that throws, or an empty std::function, ends as none here instead of reaching the
        // caller.
        result = co_await transport(std::move(token), std::move(jsonBody), std::move(method), limit, uri);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return decodeHiddenRecordsReply(result);
}

} // namespace orvane
