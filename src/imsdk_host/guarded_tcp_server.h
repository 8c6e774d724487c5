#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <memory>

class QTcpSocket;

namespace orvane {

class Timer;
class TimerSource;

// What one listening socket allows its clients. A connection that never finishes a request,
// or a WebSocket that never greets, would otherwise hold a descriptor for good.
struct ConnectionLimits
{
    // A request must arrive whole within this from the connection's start or the previous
    // answer; an idle kept connection is closed when it passes.
    std::chrono::milliseconds requestLimit{30'000};
    // A WebSocket must say hello within this from its upgrade.
    std::chrono::milliseconds helloLimit{30'000};
    // Open connections from one peer address; further ones are closed at once.
    int maxPerPeer = 256;
    // Out of descriptors, accepting waits this long (or until a connection closes).
    std::chrono::milliseconds acceptPause{1'000};
};

// A listening socket that holds each connection to the limits above. Connections start with
// the request limit armed; a server that hands a connection on to something with limits of
// its own (a WebSocket) calls stopRequestLimit.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    GuardedTcpServer(ConnectionLimits limits, TimerSource &timers, QObject *parent = nullptr);
    ~GuardedTcpServer() override;

    // listen(), then watches for running out of descriptors: Qt 6.4 takes a failed accept for
    // a passing one and tries again at once, for as long as the connection waits.
    bool listenGuarded(const QHostAddress &address, quint16 port);

    // The next connection within the peer cap; those over it are closed on the way.
    QTcpSocket *nextPendingConnection() override;

    // A request on the socket was answered: the next one has the whole limit again.
    static void restartRequestLimit(QTcpSocket *socket);
    static void stopRequestLimit(QTcpSocket *socket);
    // Qt drops every connection to a socket's signals when it hands the socket to a
    // WebSocket; this makes the socket's end count again.
    static void watchAgain(QTcpSocket *socket);

    const ConnectionLimits &limits() const { return limits_; }
    int openConnections() const { return open_; }
    bool acceptingPaused() const { return paused_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Called once for each connection let in, before anyone else connects to its signals.
    virtual void prepare(QTcpSocket *socket) { Q_UNUSED(socket); }

private:
    class Watch;
    void onAcceptError(QAbstractSocket::SocketError error);
    void pause();
    void released(const QString &peer);
    void resume();

    ConnectionLimits limits_;
    TimerSource &timers_;
    std::unique_ptr<Timer> resumeTimer_;
    QHash<QString, int> perPeer_;
    int open_ = 0;
    bool paused_ = false;
};

} // namespace orvane
