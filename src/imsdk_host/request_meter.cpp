#include "imsdk_host/request_meter.h"

#include <QList>
#include <QTcpSocket>
#include <algorithm>
#include <limits>
#include <optional>

namespace orvane {

namespace {
constexpr const char *kRequestMeterName = "orvaneRequestMeter";
} // namespace

std::optional<qint64> declaredBodyLength(const QByteArray &head)
{
    std::optional<qint64> longest;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line is the request line
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        bool digits = !value.isEmpty();
        for (const char c : value)
            digits = digits && c >= '0' && c <= '9';
        // A value that is no number is the framing check's to refuse (400); a number past 18
        // digits is past any cap.
        if (!digits)
            continue;
        const qint64 length = value.size() > 18 ? std::numeric_limits<qint64>::max() : value.toLongLong();
        longest = std::max(longest.value_or(0), length);
    }
    return longest;
}

RequestMeter::RequestMeter(QTcpSocket *socket, qint64 maxBodyBytes, QByteArray tooLarge)
    : QObject(socket), socket_(socket), maxBodyBytes_(maxBodyBytes), tooLarge_(std::move(tooLarge))
{
    setObjectName(QString::fromLatin1(kRequestMeterName));
}

void RequestMeter::watch(QTcpSocket *socket, qint64 maxBodyBytes, QByteArray tooLarge)
{
    auto *meter = new RequestMeter(socket, maxBodyBytes, std::move(tooLarge));
    connect(socket, &QTcpSocket::readyRead, meter, &RequestMeter::arrived);
}

void RequestMeter::requestHandled(QTcpSocket *socket)
{
    if (!socket)
        return;
    if (auto *meter = socket->findChild<RequestMeter *>(QString::fromLatin1(kRequestMeterName),
                                                        Qt::FindDirectChildrenOnly))
        meter->restart();
}

void RequestMeter::restart()
{
    head_.clear();
    headDone_ = false;
    bytes_ = 0;
}

void RequestMeter::arrived()
{
    const qint64 available = socket_->bytesAvailable();
    if (!headDone_) {
        // Only the head is looked at; a body streams past uncopied.
        head_ += socket_->peek(std::min<qint64>(available, kMaxHeadBytes - head_.size()));
        const qsizetype end = head_.indexOf("\r\n\r\n");
        if (end >= 0 || head_.size() >= kMaxHeadBytes) {
            headDone_ = true;
            const std::optional<qint64> declared = end >= 0 ? declaredBodyLength(head_.left(end)) : std::nullopt;
            head_.clear();
            // A body a little over the cap comes whole and is refused by the server that reads
            // it (the client reads that answer once it has sent all); one no request could
            // carry is refused now, before it is sent.
            if (declared && *declared > maxBodyBytes_ + kRequestSlack) {
                refuse();
                return;
            }
        }
    }
    bytes_ += available;
    if (bytes_ > maxBodyBytes_ + kRequestSlack)
        refuse();
}

void RequestMeter::refuse()
{
    QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
    socket_->write(tooLarge_);
    socket_->disconnectFromHost();
}

} // namespace orvane

#include "moc_request_meter.cpp"
