#pragma once

#include <QNetworkAccessManager>
#include <memory>

namespace orvane {

// The HTTP client of the program's own calls (the core API, uploads, downloads): a network
// access manager whose http and https requests are read by Http1Reply, so that a reply counts
// only when its body arrived whole. Other schemes go to Qt as before.
class Http1Client final : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

// A client of its own for one transfer or one owner.
std::unique_ptr<QNetworkAccessManager> makeHttpClient();

} // namespace orvane
