/*
 * Decides from a request's headers whether two readers could disagree on where its body ends, and
 * turns such a connection away. The refusal leaves a mark on the socket itself, as a dynamic
 * property, which later calls for the same socket read back to drop requests that had already
 * arrived.
 */
#include "imsdk_host/http_framing.h"

#include <QTcpSocket>
#include <QVariant>
#include <optional>

namespace orvane {

namespace {

constexpr const char *kFramingRefused = "orvaneFramingRefused";

// One Content-Length value: only digits, which also refuses a comma-separated list.
std::optional<QByteArray> framingLength(const QByteArray &value)
{
    const QByteArray digits = value.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // Leading zeros go but the last digit stays, so "007" becomes "7" and "000" becomes "0".
    // Lengths are then compared as text: "5" and "05" agree, and a number of any size cannot
    // overflow.
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == '0')
        ++first;
    return digits.mid(first);
}

} // namespace

bool hasAmbiguousFraming(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    std::optional<QByteArray> length;
    bool transferEncoding = false;
    for (const auto &[name, value] : headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            const auto one = framingLength(value);
            if (!one || (length && *length != *one))
                return true;
            length = one;
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            if (transferEncoding)
                return true; // two of them: which one is last is the reader's guess
            transferEncoding = true;
            const QList<QByteArray> codings = value.split(',');
            // Only the last coding counts, so "gzip, chunked" passes and "chunked, gzip" does not.
            // An empty value splits into one empty item, which is refused here too.
            if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) != 0)
                return true;
        }
    }
    return transferEncoding && length.has_value();
}

void refuseFraming(QTcpSocket *socket, const QByteArray &contentType, const QByteArray &body)
{
    if (!socket || connectionRefused(socket))
        return;
    // Set before anything is written, so a second refusal of this socket returns early instead of
    // sending another 400.
    socket->setProperty(kFramingRefused, true);
    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Nothing more is read from it: the bytes behind the refused request are not requests.
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->disconnectFromHost();
}

bool connectionRefused(const QTcpSocket *socket)
{
    return socket && socket->property(kFramingRefused).toBool();
}

} // namespace orvane
