#include "imsdk_host/host_connection.h"

#include "core/base/time_source.h"
#include "imsdk_host/carrier_frame_guard.h"
#include "imsdk_service/wire_session.h"
#include "imsdk_wire/wire_frame.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <chrono>

namespace orvane {

namespace {
// How long a closing handshake may take before the socket is dropped: a client that does
// not read never takes the close frame.
constexpr std::chrono::seconds kHostCloseGrace{5};
} // namespace

HostConnection::HostConnection(std::unique_ptr<QWebSocket> socket, QTcpSocket *carrier,
                               std::shared_ptr<ImServiceSide> service, TimerSource &timers,
                               std::chrono::milliseconds helloLimit)
    : socket_(std::move(socket)), carrier_(carrier)
{
    // Qt refuses larger frames and messages itself, closing with "too much data".
    socket_->setMaxAllowedIncomingFrameSize(quint64(kWireMaxFrameBytes));
    socket_->setMaxAllowedIncomingMessageSize(quint64(kWireMaxFrameBytes));
    closeGrace_ = timers.createTimer([this] { cutOff(); });
    helloLimit_ = timers.createTimer([this] {
        closeWith(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no hello in time"));
    });
    helloLimit_->start(helloLimit);
    if (carrier) {
        QPointer<HostConnection> self(this);
        new CarrierFrameGuard(carrier, [self] {
            if (self)
                self->closeWith(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("unmasked frame"));
        });
    }

    WireSession::Output output;
    output.send = [this](QByteArray text) { send(text); };
    output.close = [this](QString reason) { closeWith(QWebSocketProtocol::CloseCodePolicyViolated, reason); };
    session_ = std::make_unique<WireSession>(std::move(service), std::move(output));

    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &HostConnection::receiveText);
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this] {
        closeWith(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text frames only"));
    });
    connect(socket_.get(), &QWebSocket::disconnected, this, &HostConnection::finish);
}

HostConnection::~HostConnection()
{
    // The session goes first: ending it may still push to other clients, never to this one.
    closing_ = true;
    session_.reset();
    socket_->disconnect(this);
    // A socket still open says goodbye as the WebSocket does when destroyed.
}

qint64 HostConnection::pendingOutput() const { return carrier_ ? carrier_->bytesToWrite() : 0; }

void HostConnection::receiveText(const QString &text)
{
    if (closing_)
        return;
    session_->receive(text.toUtf8());
    if (session_->greeted())
        helloLimit_->stop();
}

void HostConnection::send(const QByteArray &text)
{
    if (closing_ || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->sendTextMessage(QString::fromUtf8(text));
    if (pendingOutput() <= kWireMaxPendingOutput)
        return;
    // Qt writes on a later turn; hand the kernel what it takes now before judging the client.
    carrier_->flush();
    if (pendingOutput() > kWireMaxPendingOutput)
        cutOff();
}

void HostConnection::closeWith(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (closing_)
        return;
    closing_ = true;
    closeGrace_->start(kHostCloseGrace);
    socket_->close(code, reason);
}

void HostConnection::cutOff()
{
    closing_ = true;
    socket_->abort(); // what is queued will never be read: no goodbye
    finish();
}

void HostConnection::finish()
{
    if (finished_)
        return;
    finished_ = true;
    closing_ = true;
    closeGrace_->stop();
    helloLimit_->stop();
    Q_EMIT finished();
}

} // namespace orvane

#include "moc_host_connection.cpp"
