#pragma once

#include "core/transport/http1_body.h"
#include "core/transport/reply_body_limit.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <optional>

class QTcpSocket;

namespace orvane {

struct Http1Head;

// One HTTP/1.1 exchange on a connection of its own, read by this program instead of Qt's
// reader. Qt 6.4 ends a reply as done when its protocol handler finds the socket closed with
// nothing left to read while the body is being read, whatever the body's framing: whether a
// close before a chunked body's last chunk came out as an error or as success depended on
// when the close was noticed. Here a body is whole only when its framing says so (its length,
// the last chunk and trailers, the end of a compressed stream); a connection that closes
// before that ends the reply with RemoteHostClosedError, broken framing with ProtocolFailure,
// and the HTTP status read before stays, as with Qt's own replies. Its body is counted as it
// unpacks, against one limit per request.
class Http1Reply final : public QNetworkReply
{
    Q_OBJECT
public:
    Http1Reply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
               std::optional<QByteArray> body, QNetworkRequest::RedirectPolicy policy, QObject *parent = nullptr);
    ~Http1Reply() override;

    void abort() override;
    qint64 bytesAvailable() const override;

    void setBodyLimit(qint64 maxBytes);
    bool bodyTooLarge() const { return tooLarge_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Stage { Connecting, Head, Body, Done };

    void start();
    void writeRequest();
    void onWritten(qint64 bytes);
    void onReadable();
    void onSocketError();
    void onClosed();
    // Reads what has arrived as far as it goes.
    void take();
    void applyHead(const Http1Head &head);
    bool followRedirect(const Http1Head &head);
    void deliver(QByteArray bytes);
    void succeed();
    void fail(NetworkError code, const QString &text);
    void failTooLarge();
    void dropSocket();

    QByteArray verb_;
    std::optional<QByteArray> body_;
    QNetworkRequest::RedirectPolicy policy_;
    int redirects_ = 0;
    std::unique_ptr<QTcpSocket> socket_;
    Stage stage_ = Stage::Connecting;
    QByteArray in_;    // read from the connection, not yet taken
    QByteArray ready_; // body bytes for the reader
    Http1Body replyBody_;
    qint64 bodyLimit_ = kMaxReplyBodyBytes;
    bool tooLarge_ = false;
    qint64 headBytes_ = 0;
    qint64 toWrite_ = 0;
    qint64 written_ = 0;
    qint64 lastUpload_ = -1;
    bool requestOut_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

} // namespace orvane
