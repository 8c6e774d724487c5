#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocketProtocol>
#include <chrono>
#include <memory>

class QTcpSocket;
class QWebSocket;

namespace orvane {

class ImServiceSide;
class Timer;
class TimerSource;
class WireSession;

// The most output a connection may have waiting in this process: a client that stopped
// reading is cut off there rather than let the service buffer its pushes without bound.
inline constexpr qint64 kWireMaxPendingOutput = qint64(8) << 20;

// One client on the service's WebSocket: its text frames go to a wire session and the
// session's frames back to it. It ends when the socket closes, when the session ends the
// connection, or when the client stops reading.
class HostConnection final : public QObject
{
    Q_OBJECT
public:
    // `carrier` is the TCP socket under the WebSocket, whose write buffer shows how much
    // output the client has not taken yet; without it there is no output cap. A client that
    // has not said hello within `helloLimit` is closed.
    HostConnection(std::unique_ptr<QWebSocket> socket, QTcpSocket *carrier,
                   std::shared_ptr<ImServiceSide> service, TimerSource &timers,
                   std::chrono::milliseconds helloLimit);
    ~HostConnection() override;

    qint64 pendingOutput() const;

Q_SIGNALS:
    // Emitted once when the connection is over; the owner destroys it on a later turn.
    void finished();

private:
    void receiveText(const QString &text);
    void send(const QByteArray &text);
    void closeWith(QWebSocketProtocol::CloseCode code, const QString &reason);
    void cutOff();
    void finish();

    std::unique_ptr<QWebSocket> socket_;
    QPointer<QTcpSocket> carrier_;
    std::unique_ptr<WireSession> session_;
    std::unique_ptr<Timer> closeGrace_;
    std::unique_ptr<Timer> helloLimit_;
    bool closing_ = false;
    bool finished_ = false;
};

} // namespace orvane
