#include "core/records/file_upload.h"

#include "core/transport/core_exception.h"
#include "core/transport/core_transport.h"
#include "core/transport/core_url.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"
#include "core/base/json_read.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUtf8StringView>
#include <memory>

namespace orvane {

FileUploadResult FileUploadResult::fromJson(const Json &data, qint64 sentBytes)
{
    FileUploadResult result;
    result.url = readText(data, "url").value_or(QString());
    readText(data, "thumb_url"); // must be a text when present
    result.sizeBytes = readNumber(data, "size_bytes").value_or(sentBytes);
    readText(data, "mime"); // must be a text when present
    return result;
}

QCoro::Task<FileUploadResult> uploadFileTo(FileUploadCall call, TimerSource &timers, const Clock &clock)
{
    // Outside the guarded part: a base that gives no URL is a format failure.
    const QUrl url = buildCoreUrl(call.apiBase, QStringLiteral("/api/v1/files"), {});
    // This upload's own client; deleting it at the end closes it by force whatever the outcome.
    auto client = makeHttpClient();
    // Redirects stay on the origin the bearer token was meant for.
    client->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<HttpExchange> exchange;
    try {
        const QByteArray authorization = QByteArrayLiteral("Bearer ") + headerValueBytes(call.token);
        const QByteArray boundary = multipartBoundary(clock.nowMicros());
        const qint64 sentBytes = call.bytes.size();
        auto *body = new MultipartBodyDevice(multipartPreamble(boundary, call.fileName, call.contentType),
                                             std::move(call.bytes), multipartEpilogue(boundary),
                                             std::move(call.onProgress));
        body->open(QIODevice::ReadOnly);

        QNetworkRequest http(url);
        useHttp1(http);
        http.setRawHeader("content-type", QByteArrayLiteral("multipart/form-data; boundary=") + boundary);
        http.setRawHeader("accept", "application/json");
        http.setRawHeader("authorization", authorization);
        http.setHeader(QNetworkRequest::ContentLengthHeader, body->size());

        QNetworkReply *reply = client->post(http, body);
        body->setParent(reply); // the body must live as long as the request may read it
        exchange = std::make_unique<HttpExchange>(reply, timers, kFileUploadLimit);
        co_await exchange->finished();

        if (exchange->outcome() == HttpExchange::Outcome::Failed)
            std::rethrow_exception(exchange->failure());
        const QByteArray text = exchange->body();
        if (!QUtf8StringView(text).isValidUtf8())
            throw FormatException(QStringLiteral("Unexpected extension byte: the reply body is not valid UTF-8"));
        const Json data = CoreTransport::payload(exchange->status(), text, call.token);
        co_return FileUploadResult::fromJson(data.is_object() ? data : Json::object(), sentBytes);
    } catch (const CoreException &) {
        throw;
    } catch (const std::exception &e) {
        throw CoreException::wrapping(e);
    }
}

} // namespace orvane
