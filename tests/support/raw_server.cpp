/*
 * Two loopback servers for replies and connections that go wrong. The first collects what a socket
 * sends, cuts whole requests off the front and writes one preset byte string for each; Qt signals
 * drive it, so it answers only while an event loop runs. The second uses a plain listening socket
 * that it never accepts from, and takes up the queue with a connection of its own.
 */
#include "raw_server.h"

#include "run_task.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::test {
namespace {

// The length of one whole request at the start of the bytes (head and the body its
// Content-Length declares); 0 while it is not all there.
qsizetype rawRequestLength(const QByteArray &bytes)
{
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    qsizetype bodyLength = 0;
    // Splitting at \n leaves a \r on the line's end; trimmed() takes it off before the number is
    // read.
    for (const QByteArray &line : bytes.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            bodyLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line that ends the head: a head ending at 50 with a declared body of 10
    // makes 64, and 63 bytes still give 0.
    const qsizetype whole = headEnd + 4 + bodyLength;
    return bytes.size() >= whole ? whole : 0;
}

} // namespace

RawServer::RawServer() : server_(std::make_unique<QTcpServer>())
{
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("raw server cannot listen");
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { onConnection(); });
}

RawServer::~RawServer() = default;

quint16 RawServer::port() const { return server_->serverPort(); }

QString RawServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void RawServer::answer(QByteArray raw, bool closeAfter)
{
    answer_ = std::move(raw);
    closeAfter_ = closeAfter;
    quiet_ = false;
}

void RawServer::stayQuiet() { quiet_ = true; }

QByteArray RawServer::reply(const QByteArray &statusLine, const QList<QByteArray> &headers, const QByteArray &body)
{
    QByteArray raw = statusLine + "\r\n";
    for (const QByteArray &header : headers)
        raw += header + "\r\n";
    return raw + "\r\n" + body;
}

void RawServer::onConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(server_.get());
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadable(socket); });
    }
}

void RawServer::onReadable(QTcpSocket *socket)
{
    const QByteArray chunk = socket->readAll();
    received_ += chunk;
    // The unfinished part is kept on the socket itself, so requests on different connections never
    // mix. One chunk may also complete several requests, which the loop takes in order.
    QByteArray pending = socket->property("pending").toByteArray() + chunk;
    while (const qsizetype whole = rawRequestLength(pending)) {
        pending.remove(0, whole);
        ++requests_;
        // A quiet server still cuts off and counts the request; only the answer is left out.
        if (quiet_)
            continue;
        socket->write(answer_);
        if (closeAfter_) {
            socket->disconnectFromHost(); // after the bytes are out
            break;
        }
    }
    socket->setProperty("pending", pending);
}

FullBacklogServer::FullBacklogServer()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // A backlog of 0 holds one connection that is never accepted; any further one waits.
    if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd_, 0) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    // The zeroed address asked for port 0, so the system chose one, and getsockname wrote it back
    // in network byte order.
    port_ = ntohs(address.sin_port);
    auto *filler = new QTcpSocket;
    fillers_.append(filler);
    filler->connectToHost(QHostAddress::LocalHost, port_);
    // The kernel completes this handshake without an accept. ready_ stays false when a step above
    // failed or the filler did not connect in time, so callers check ready() first.
    ready_ = spinUntil([filler] { return filler->state() == QAbstractSocket::ConnectedState; });
}

FullBacklogServer::~FullBacklogServer()
{
    qDeleteAll(fillers_);
    if (fd_ >= 0)
        ::close(fd_);
}

QString FullBacklogServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

} // namespace orvane::test
