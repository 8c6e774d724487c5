#pragma once

#include <QByteArray>
#include <QTcpSocket>

namespace orvane::test {

// A client on a bare TCP socket that writes bytes as given and keeps all it is sent, for
// requests no HTTP client would frame that way.
class RawConnection
{
public:
    explicit RawConnection(quint16 port);

    void send(const QByteArray &bytes);
    // Spins until the server has closed the connection (bounded); false when it has not.
    bool closedByServer();
    // Spins until one whole reply (head and Content-Length body) has arrived (bounded).
    bool replyArrived();
    const QByteArray &received();

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// How many replies the bytes hold, by their status lines.
int rawReplyCount(const QByteArray &bytes);

} // namespace orvane::test
