#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// Base of the program's own failures: carries the text form that user texts and logs read.
class Failure : public std::exception
{
public:
    explicit Failure(QString message);
    const QString &message() const { return message_; }
    virtual QString textForm() const { return message_; }
    const char *what() const noexcept override;

private:
    QString message_;
    mutable QByteArray what_;
};

// A failure of the program's own state; its message is the user text.
class StateError : public Failure
{
public:
    using Failure::Failure;
};

// An explicit time limit ran out.
class TimeoutException : public Failure
{
public:
    using Failure::Failure;
    QString textForm() const override;
};

// A text that does not parse as what it should be (a URL, a number).
class FormatException : public Failure
{
public:
    using Failure::Failure;
    QString textForm() const override;
};

// A reply whose body passed the limit of its request; nothing of it was kept.
class TooLargeFailure : public Failure
{
public:
    using Failure::Failure;
};

// A network failure below HTTP; the kind names appear in the text form so that the
// transport fingerprint recognises them later, also when wrapped in another failure.
class TransportFailure : public Failure
{
public:
    enum class Kind { Socket, Handshake, Http, Client, Timeout };
    TransportFailure(Kind kind, QString message);
    Kind kind() const { return kind_; }
    QString textForm() const override;

private:
    Kind kind_;
};

// A failure reported by a native host channel.
class HostChannelException : public Failure
{
public:
    HostChannelException(QString code, std::optional<QString> message);
    const QString &code() const { return code_; }
    const std::optional<QString> &channelMessage() const { return channelMessage_; }
    QString textForm() const override;

private:
    QString code_;
    std::optional<QString> channelMessage_;
};

// The text form of any failure.
QString failureText(const std::exception &failure);
QString failureText(const std::exception_ptr &failure);

} // namespace orvane
