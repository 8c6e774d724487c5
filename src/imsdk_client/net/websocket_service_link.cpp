#include "imsdk_client/net/websocket_service_link.h"

#include "imsdk/nim_codes.h"
#include "imsdk_wire/wire_push.h"

#include <QNetworkReply>
#include <QWebSocket>

namespace orvane {

namespace {

WireAnswer linkNotReachable()
{
    return WireAnswer::failure(nimcode::kNotConnected, QStringLiteral("IM service not reachable"));
}

} // namespace

WebSocketServiceLink::WebSocketServiceLink(QUrl url, TimerSource &timers, QObject *parent)
    : url_(std::move(url)), timers_(timers)
{
    setParent(parent);
    connectLimit_ = timers_.createTimer([this] {
        if (state_ == State::Connecting)
            endConnection();
    });
}

WebSocketServiceLink::~WebSocketServiceLink()
{
    discardSocket();
    connectLimit_.reset();
    for (auto &[id, pending] : pending_)
        pending->limit.reset();
    pending_.clear();
    // Transfers finish now; their callers find the link gone.
    for (const QPointer<QNetworkReply> &reply : std::exchange(transfers_, {})) {
        if (reply)
            reply->abort();
    }
    scope_.close();
}

QCoro::Task<WireAnswer> WebSocketServiceLink::call(QString method, Json params)
{
    if (!co_await ensureConnected())
        co_return linkNotReachable();
    const qint64 id = nextId_++;
    const QByteArray text = wireRequestText(id, method, params);
    // The service closes a connection that sends a larger frame: refuse it here instead.
    if (text.size() > kWireMaxFrameBytes)
        co_return WireAnswer::failure(nimcode::kParameterInvalid, QStringLiteral("request too large"));

    auto pending = std::make_shared<PendingCall>(PendingCall{scope_.open(), {}, nullptr});
    pending->limit = timers_.createTimer([this, id] {
        resolve(id, WireAnswer::failure(nimcode::kNotConnected, QStringLiteral("IM service did not answer")));
    });
    pending->limit->start(kAnswerLimit);
    pending_.emplace(id, pending);
    socket_->sendTextMessage(QString::fromUtf8(text));
    co_await pending->done.wait(); // only a link that goes away throws here
    co_return pending->answer;
}

QCoro::Task<bool> WebSocketServiceLink::ensureConnected()
{
    if (state_ == State::Ready)
        co_return true;
    if (state_ == State::Idle)
        startConnect();
    const OneShot connecting = connecting_;
    co_await connecting.wait();
    // Resumed on a later turn: the connection may have ended since.
    co_return state_ == State::Ready;
}

void WebSocketServiceLink::startConnect()
{
    state_ = State::Connecting;
    connecting_ = scope_.open();
    socket_ = std::make_unique<QWebSocket>();
    socket_->setMaxAllowedIncomingFrameSize(quint64(kWireMaxFrameBytes));
    socket_->setMaxAllowedIncomingMessageSize(quint64(kWireMaxFrameBytes));
    connect(socket_.get(), &QWebSocket::connected, this, &WebSocketServiceLink::sendHello);
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &WebSocketServiceLink::receiveText);
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, &WebSocketServiceLink::connectionEnded);
    connect(socket_.get(), &QWebSocket::disconnected, this, &WebSocketServiceLink::connectionEnded);
    // Some failures to connect (a bad address, no TLS) are reported without a disconnection.
    connect(socket_.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this] {
        if (state_ == State::Connecting)
            connectionEnded();
    });
    connectLimit_->start(kConnectLimit);
    socket_->open(url_);
}

void WebSocketServiceLink::sendHello()
{
    helloId_ = nextId_++;
    socket_->sendTextMessage(
        QString::fromUtf8(wireRequestText(helloId_, QStringLiteral("hello"), Json{{"version", kWireProtocolVersion}})));
}

void WebSocketServiceLink::receiveText(const QString &text)
{
    const std::optional<WireFrame> frame = parseWireFrame(text.toUtf8());
    if (!frame || frame->kind == WireFrame::Kind::Request)
        return connectionEnded(); // a service that breaks the protocol is not one to talk to
    if (frame->kind == WireFrame::Kind::Push)
        return deliverPush(frame->name, frame->body);
    if (state_ == State::Connecting && frame->id == helloId_) {
        if (!frame->answer.ok())
            return connectionEnded();
        state_ = State::Ready;
        connectLimit_->stop();
        connecting_.settle();
        return;
    }
    resolve(frame->id, frame->answer);
}

void WebSocketServiceLink::resolve(qint64 id, WireAnswer answer)
{
    auto it = pending_.find(id);
    if (it == pending_.end())
        return; // answered already (its limit passed): the late answer is dropped
    std::shared_ptr<PendingCall> pending = std::move(it->second);
    pending_.erase(it);
    pending->limit.reset();
    pending->answer = std::move(answer);
    pending->done.settle();
}

void WebSocketServiceLink::deliverPush(const QString &event, const Json &data)
{
    // Queued like the answers' resumptions, so a push reaches the sink after the callers of
    // the answers that came before it have gone on.
    QMetaObject::invokeMethod(
        this,
        [this, event, data] {
            if (ServiceConnection *to = sink())
                readWirePush(event, data, *to);
        },
        Qt::QueuedConnection);
}

void WebSocketServiceLink::connectionEnded()
{
    const bool wasReady = state_ == State::Ready;
    endConnection();
    if (wasReady)
        Q_EMIT lost();
}

void WebSocketServiceLink::drop() { endConnection(); }

void WebSocketServiceLink::endConnection()
{
    if (state_ == State::Idle)
        return;
    state_ = State::Idle;
    transferToken_.clear();
    connectLimit_->stop();
    discardSocket();
    connecting_.settle(std::make_exception_ptr(StateError(QStringLiteral("IM service not reachable"))));
    for (const auto &[id, pending] : std::exchange(pending_, {})) {
        pending->limit.reset();
        pending->answer = linkNotReachable();
        pending->done.settle();
    }
}

void WebSocketServiceLink::discardSocket()
{
    if (!socket_)
        return;
    QWebSocket *socket = socket_.release();
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close(); // a goodbye at the socket level, so the service ends the session now
    else
        socket->abort();
    socket->deleteLater(); // not inside its own signal
}

void WebSocketServiceLink::watchTransfer(QNetworkReply *reply)
{
    transfers_.removeAll(nullptr);
    transfers_.append(reply);
}

} // namespace orvane

#include "moc_websocket_service_link.cpp"
