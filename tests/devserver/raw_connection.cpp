/*
 * Sends bytes as given and piles everything received into one buffer, which the waiting calls
 * inspect while the event loop spins.
 */
#include "raw_connection.h"

#include "run_task.h"

#include <QHostAddress>

namespace orvane::test {

RawConnection::RawConnection(quint16 port)
{
    socket_.connectToHost(QHostAddress::LocalHost, port);
    // The socket is also the context object, so the handler is gone once the socket is destroyed.
    QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { received_ += socket_.readAll(); });
}

void RawConnection::send(const QByteArray &bytes) { socket_.write(bytes); }

bool RawConnection::closedByServer()
{
    return spinUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; });
}

bool RawConnection::replyArrived()
{
    return spinUntil([this] {
        const qsizetype headEnd = received_.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = received_.left(headEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        // The label is 15 characters, so "content-length: 12\r\n" yields " 12", trimmed to 12.
        // With no such header the body counts as empty.
        const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        return received_.size() >= headEnd + 4 + length;
    });
}

const QByteArray &RawConnection::received()
{
    received_ += socket_.readAll();
    return received_;
}

int rawReplyCount(const QByteArray &bytes) { return int(bytes.count("HTTP/1.1 ")); }

} // namespace orvane::test
