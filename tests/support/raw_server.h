#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace orvane::test {

// A loopback TCP server that answers every request with bytes the test writes out in full
// (status line, head and body), for replies an HTTP server would never send: a body shorter
// than its declared length, a body that does not decode. It can also take connections and
// then say nothing at all.
class RawServer
{
public:
    RawServer();
    ~RawServer();

    quint16 port() const;
    QString baseUrl() const; // http://127.0.0.1:<port>

    // Every request, once its head and declared body arrived, is answered with these bytes;
    // then the connection is closed when closeAfter is set.
    void answer(QByteArray raw, bool closeAfter = true);
    // Connections are taken and requests read, but nothing is ever written back.
    void stayQuiet();

    // The bytes received so far on all connections, in order.
    const QByteArray &received() const { return received_; }
    int requestCount() const { return requests_; }

    // A head with the status line and headers given, then the body bytes.
    static QByteArray reply(const QByteArray &statusLine, const QList<QByteArray> &headers, const QByteArray &body);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> server_;
    QByteArray answer_;
    bool closeAfter_ = true;
    bool quiet_ = false;
    QByteArray received_;
    int requests_ = 0;
};

// A listening socket whose queue of pending connections is full, so that a new connection
// never gets past its first step: connecting to it hangs until the client gives up.
class FullBacklogServer
{
public:
    FullBacklogServer();
    ~FullBacklogServer();

    bool ready() const { return ready_; }
    quint16 port() const { return port_; }
    QString baseUrl() const;

private:
    int fd_ = -1;
    quint16 port_ = 0;
    bool ready_ = false;
    QList<QTcpSocket *> fillers_;
};

} // namespace orvane::test
