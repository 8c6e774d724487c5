/*
 * Routes http and https requests to Http1Reply and leaves other schemes to Qt's own handling.
 */
#include "core/transport/http1_client.h"

#include "core/transport/http1_reply.h"

#include <QIODevice>
#include <optional>

namespace orvane {

QNetworkReply *Http1Client::createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    std::optional<QByteArray> body;
    // The upload is read into memory before the reply exists. No device leaves body unset, which
    // differs from a device that yields no bytes.
    if (outgoingData)
        body = outgoingData->readAll();
    const QVariant asked = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    // A policy set on the request wins over the manager's own.
    const auto policy = asked.isValid() ? QNetworkRequest::RedirectPolicy(asked.toInt()) : redirectPolicy();
    return new Http1Reply(operation, request, std::move(body), policy, this);
}

std::unique_ptr<QNetworkAccessManager> makeHttpClient() { return std::make_unique<Http1Client>(); }

} // namespace orvane

#include "moc_http1_client.cpp"
