/*
 * Gives the failure types their text forms and turns any caught exception into text. what() goes
 * through the virtual textForm(), so a handler that knows only std::exception still reads the
 * subclass's prefix. failureText() does the same for a reference or a stored exception pointer.
 */
#include "core/transport/errors.h"

namespace orvane {

Failure::Failure(QString message) : message_(std::move(message)) {}

const char *Failure::what() const noexcept
{
    // The bytes live in a member because what() returns a bare pointer; it holds until the next
    // what() call on this object or its destruction.
    what_ = textForm().toUtf8();
    return what_.constData();
}

QString TimeoutException::textForm() const
{
    return QStringLiteral("TimeoutException: ") + message();
}

QString FormatException::textForm() const
{
    return QStringLiteral("FormatException: ") + message();
}

TransportFailure::TransportFailure(Kind kind, QString message) : Failure(std::move(message)), kind_(kind) {}

QString TransportFailure::textForm() const
{
    const char *name = "SocketException";
    switch (kind_) {
    case Kind::Socket: name = "SocketException"; break;
    case Kind::Handshake: name = "HandshakeException"; break;
    case Kind::Http: name = "HttpException"; break;
    case Kind::Client: name = "ClientException"; break;
    case Kind::Timeout: name = "TimeoutException"; break;
    }
    return QString::fromLatin1(name) + QStringLiteral(": ") + message();
}

// The base is initialised before the members, so message is copied for it before the move empties
// it.
HostChannelException::HostChannelException(QString code, std::optional<QString> message)
    : Failure(message.value_or(QString())), code_(std::move(code)), channelMessage_(std::move(message))
{
}

QString HostChannelException::textForm() const
{
    // An absent message prints as "null", while an empty one leaves nothing after the comma.
    return QStringLiteral("PlatformException(%1, %2)").arg(code_, channelMessage_.value_or(QStringLiteral("null")));
}

QString failureText(const std::exception &failure)
{
    if (auto *own = dynamic_cast<const Failure *>(&failure))
        return own->textForm();
    return QString::fromUtf8(failure.what());
}

QString failureText(const std::exception_ptr &failure)
{
    // Rethrowing a null pointer is undefined behaviour, so no failure gives an empty text.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace orvane
