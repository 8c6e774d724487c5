/*
 * Sorts failures into transport trouble or not, worth a retry or not, and turns them into user
 * text. The exception_ptr overloads go through withFailure to reach the std::exception ones.
 * looksLikeTransportFailure is the common base: presentError asks it first, and
 * coreFailureWorthRetry relies on it for whatever is not a CoreException.
 */
#include "core/transport/core_failures.h"

#include "core/transport/core_exception.h"
#include "core/base/redact.h"

#include <QRegularExpression>

namespace orvane {
namespace {

template<typename Fn>
auto withFailure(const std::exception_ptr &failure, Fn fn) -> decltype(fn(std::declval<const std::exception &>()))
{
    // An exception_ptr can only be inspected by rethrowing it, and it must not be null. The
    // reference given to fn may end with the handler, so fn has to return a value of its own.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return fn(e);
    } catch (...) {
        return fn(Failure(QStringLiteral("unknown failure")));
    }
}

} // namespace

bool matchesTransportFingerprint(const QString &text)
{
    // Unanchored and case-insensitive, so "errno=111" and "ERRNO = 111" match anywhere in a longer
    // text.
    static const QRegularExpression fingerprint(
        QStringLiteral(R"(SocketException|HandshakeException|HttpException|ClientException|TimeoutException|)"
                       R"(Failed host lookup|Connection timed out|Connection refused|Network is unreachable|)"
                       R"(Connection reset|OS Error|errno\s*=|XMLHttpRequest|NetworkError|Failed to fetch)"),
        QRegularExpression::CaseInsensitiveOption);
    return fingerprint.match(text).hasMatch();
}

bool looksLikeTransportFailure(const std::exception &failure)
{
    // The cause alone decides for a CoreException, whatever its text says. Cause::Timeout gives
    // false here, so presentError shows that failure's own message.
    if (auto *core = dynamic_cast<const CoreException *>(&failure))
        return core->cause() == CoreException::Cause::Transport;
    if (dynamic_cast<const TransportFailure *>(&failure) || dynamic_cast<const TimeoutException *>(&failure))
        return true;
    // Any other failure (an IM SDK or host channel failure, another library's exception)
    // carries text from outside, and that text is all there is to go by.
    return matchesTransportFingerprint(failureText(failure));
}

bool looksLikeTransportFailure(const std::exception_ptr &failure)
{
    return withFailure(failure, [](const std::exception &e) { return looksLikeTransportFailure(e); });
}

QString presentError(const std::exception &failure)
{
    if (looksLikeTransportFailure(failure))
        return kNetworkUnavailableText;
    if (auto *core = dynamic_cast<const CoreException *>(&failure)) {
        // Redacted before it is shown; a message left blank falls through to the general text
        // below.
        const QString t = redact(core->message()).trimmed();
        if (!t.isEmpty())
            return t;
    }
    if (auto *channel = dynamic_cast<const HostChannelException *>(&failure)) {
        const QString t = redact(channel->channelMessage().value_or(QString())).trimmed();
        if (!t.isEmpty())
            return t;
    }
    QString t = redact(failureText(failure)).trimmed();
    static const QRegularExpression wrapped(QStringLiteral(R"(^CoreException\(\s*\d+\s*,\s*(.*)\)\s*$)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // Strips the wrapper: "CoreException(500, busy)" becomes "busy". The greedy group runs to the
    // last bracket, so "a (b)" inside it stays whole.
    if (const auto m = wrapped.match(t); m.hasMatch())
        t = m.captured(1).trimmed();
    static const QRegularExpression kindName(
        QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_.]*Exception(?:\([^)]*\))?:?\s*)"));
    // Drops a leading type name: "IOException(5): disk full" becomes "disk full".
    if (const auto m = kindName.match(t); m.hasMatch())
        t.remove(0, m.capturedLength());
    return t.trimmed();
}

QString presentError(const std::exception_ptr &failure)
{
    return withFailure(failure, [](const std::exception &e) { return presentError(e); });
}

bool coreFailureWorthRetry(const std::exception &failure)
{
    auto *core = dynamic_cast<const CoreException *>(&failure);
    if (!core)
        return looksLikeTransportFailure(failure);
    // A reply past its limit would be as large again.
    if (core->cause() == CoreException::Cause::TooLarge)
        return false;
    // A too-large reply made by wrapping() also has status 0, so the check above must come first.
    // Of the statuses from real replies, 503 passes and 500 with no cause does not.
    return core->status() == 0 || core->status() == 503 || core->cause() != CoreException::Cause::None;
}

bool coreFailureWorthRetry(const std::exception_ptr &failure)
{
    return withFailure(failure, [](const std::exception &e) { return coreFailureWorthRetry(e); });
}

} // namespace orvane
