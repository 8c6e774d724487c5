#pragma once

#include <QByteArray>
#include <QObject>
#include <optional>

class QTcpSocket;

namespace orvane {

// Meters the requests on one connection before Qt's HTTP server reads them (it holds a whole
// request in memory and hands nothing over before the body is in): as soon as a request's
// head is in, one that declares a body past the cap and the room of a head is answered 413 and
// the connection closed, and one whose bytes grow that far is cut off the same way. Without the
// first, a head declaring a terabyte would wait, unanswered, for the request limit to close it.
class RequestMeter final : public QObject
{
    Q_OBJECT
public:
    // Starts metering the socket; call before anyone else connects to its readyRead, so that
    // what it has available is exactly what arrived since the HTTP server last read it all.
    // `tooLarge` is the whole 413 answer written before the connection closes.
    static void watch(QTcpSocket *socket, qint64 maxBodyBytes, QByteArray tooLarge);
    // A request on the socket was handed over whole: the next one is metered from its head.
    static void requestHandled(QTcpSocket *socket);

    // The longest head the meter reads for its Content-Length; a longer head is left to the
    // byte cap and to the HTTP server's own limits.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    // Room for the request line and headers on top of the largest body.
    static constexpr qint64 kRequestSlack = qint64(1) << 20;

private:
    RequestMeter(QTcpSocket *socket, qint64 maxBodyBytes, QByteArray tooLarge);
    void arrived();
    void refuse();
    void restart();

    QTcpSocket *socket_;
    qint64 maxBodyBytes_;
    QByteArray tooLarge_;
    QByteArray head_;      // the head so far, until its end is found
    bool headDone_ = false;
    qint64 bytes_ = 0;     // of the request being read
};

// The body length a request head declares: the largest Content-Length value of digits in it (a
// number past 18 digits counts as the longest there is), none without one.
std::optional<qint64> declaredBodyLength(const QByteArray &head);

} // namespace orvane
