#pragma once

#include <QAbstractHttpServer>
#include <QString>
#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;
class QTcpSocket;

namespace orvane {

class ImServiceSide;

// The HTTP face of the service host: WebSocket upgrades on "/im" (handed on by Qt as
// newWebSocketConnection), uploads on POST "/files", stored files by their path, and the
// address discovery on "/lbs/webconf.jsp".
class HostHttpServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit HostHttpServer(std::shared_ptr<ImServiceSide> service, QObject *parent = nullptr);
    ~HostHttpServer() override;

    // The WebSocket address that discovery answers.
    void setImUrl(QString url) { imUrl_ = std::move(url); }
    // The largest upload body; larger ones answer 413.
    void setMaxFileBytes(qint64 bytes) { maxFileBytes_ = bytes; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void upload(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void download(const QHttpServerRequest &request, QHttpServerResponder &responder);

    std::shared_ptr<ImServiceSide> service_;
    QString imUrl_;
    qint64 maxFileBytes_;
};

} // namespace orvane
