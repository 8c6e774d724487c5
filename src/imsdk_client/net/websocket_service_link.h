#pragma once

#include "core/async/wait_scope.h"
#include "core/base/time_source.h"
#include "imsdk_client/service_link.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <map>
#include <memory>

class QNetworkReply;
class QWebSocket;

namespace orvane {

// A link to an IM service process over a WebSocket (PROTOCOL.md in src/imsdk_wire). The
// first call connects and says hello; every call has its own id and waits for the answer
// with that id. When the connection breaks, every waiting call answers 408 and lost() is
// emitted; the next call connects again. Files go over HTTP to the address the service names.
class WebSocketServiceLink final : public ServiceLink
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kConnectLimit{10};
    static constexpr std::chrono::seconds kAnswerLimit{30};

    // `url` is the service's WebSocket address (ws:// or wss://). The timers must outlive
    // every call and transfer, also ones still running after the link is gone.
    WebSocketServiceLink(QUrl url, TimerSource &timers, QObject *parent = nullptr);
    ~WebSocketServiceLink() override;

    QCoro::Task<WireAnswer> call(QString method, Json params) override;
    QCoro::Task<NimResult<QString>> upload(QByteArray bytes, QString name, QString scene,
                                           std::shared_ptr<LinkUpload> control) override;
    QCoro::Task<NimResult<QByteArray>> download(QString url) override;
    bool ownsFileUrl(const QString &url) const override;
    void drop() override;

    // Whether the hello has been answered on an open connection.
    bool connected() const { return state_ == State::Ready; }

private:
    enum class State { Idle, Connecting, Ready };
    struct PendingCall
    {
        OneShot done;
        WireAnswer answer;
        std::unique_ptr<Timer> limit;
    };

    QCoro::Task<bool> ensureConnected();
    void startConnect();
    void sendHello();
    void receiveText(const QString &text);
    void resolve(qint64 id, WireAnswer answer);
    void deliverPush(const QString &event, const Json &data);
    void connectionEnded();
    // Ends the connection: the connect waiters and the waiting calls answer 408.
    void endConnection();
    void discardSocket();
    void watchTransfer(QNetworkReply *reply);
    // One GET of a file address; the token goes along when given.
    QCoro::Task<NimResult<QByteArray>> fetch(QUrl target, QString token);

    QUrl url_;
    TimerSource &timers_;
    State state_ = State::Idle;
    std::unique_ptr<QWebSocket> socket_;
    std::unique_ptr<Timer> connectLimit_;
    OneShot connecting_;
    qint64 nextId_ = 1;
    qint64 helloId_ = 0;
    std::map<qint64, std::shared_ptr<PendingCall>> pending_;
    QList<QPointer<QNetworkReply>> transfers_;
    // What downloads from the service's own host carry: granted to this connection's session,
    // so it is let go with the connection. Empty until the first such download.
    QString transferToken_;
    WaitScope scope_;
};

} // namespace orvane
