/*
 * Builds one-line texts about IM SDK calls and failures and hands them to debugLog. A failure line
 * prefers the code and description its caller passes; whatever is left out is taken from the
 * exception, which is tried as a CoreException first and searched as text last. A call line uses
 * its arguments alone and prints "-" for a value that is absent or blank. Nothing is kept between
 * calls except the two compiled patterns.
 */
#include "im/session/nim_session_log.h"

#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/transport/kick_hub.h"
#include "im/session/nim_result_error.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Counted in QString's UTF-16 units. The ellipsis comes on top, so a cut line is 181 units long.
constexpr qsizetype kNimLineLimit = 180;

QString nimLogCollapse(const QString &text)
{
    // The pattern also matches line breaks, which is what makes a multi-line text fit one log
    // line: "a\n\n b" becomes "a b".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

// What the log lines read of a product-server failure: its code text and its message.
struct NimLogCoreParts
{
    QString code;
    QString message;
};

// An exception_ptr shows its type only when rethrown, so the failure is thrown and caught again
// here. The pointer must not be null, since rethrowing a null one is undefined; both callers test
// for that first. Any other exception type gives none, which sends the caller on to its next
// source.
std::optional<NimLogCoreParts> nimLogCoreParts(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoreException &core) {
        // A missing or blank code falls back to the status, so a blank code with status 502 reads
        // "502".
        const QString code = jsonTextForm(core.code()).value_or(QString()).trimmed();
        return NimLogCoreParts{code.isEmpty() ? QString::number(core.status()) : code, core.message()};
    } catch (...) {
        return std::nullopt;
    }
}

// The "code=<digits>" of a failure's text form.
QRegularExpressionMatch nimLogCodeMatch(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("code=(\\d+)"));
    return code.match(text);
}

// Blanks inside the value stay as they are; only the ends are trimmed.
QString nimLogPart(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("-") : trimmed;
}

} // namespace

QString nimOneLine(const QString &text)
{
    const QString line = nimLogCollapse(text);
    if (line.size() <= kNimLineLimit)
        return line;
    return line.left(kNimLineLimit) + QStringLiteral("…");
}

QString failureCodeOf(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("unknown");
    if (const auto core = nimLogCoreParts(error))
        return core->code;
    // Asked before the text search, so a code the failure itself carries wins over digits that
    // happen to stand in its message.
    if (const std::optional<int> code = nimFailureCode(error))
        return QString::number(*code);
    const QRegularExpressionMatch match = nimLogCodeMatch(failureText(error));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("unknown");
}

QString failureDescOf(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("unknown");
    if (const auto core = nimLogCoreParts(error)) {
        const QString message = nimOneLine(core->message);
        return message.isEmpty() ? QStringLiteral("unknown") : message;
    }
    const QString text = failureText(error);
    const QRegularExpressionMatch match = nimLogCodeMatch(text);
    if (match.hasMatch()) {
        // For "code=408 timed out\nat login" the rest is " timed out\nat login", and the
        // description becomes "timed out".
        QString rest = text.mid(match.capturedEnd(0));
        const qsizetype lineEnd = rest.indexOf(QLatin1Char('\n'));
        // Cut before nimOneLine runs, because that turns line breaks into blanks and would pull
        // the later lines into the description.
        if (lineEnd >= 0)
            rest.truncate(lineEnd);
        const QString desc = nimOneLine(rest);
        // With nothing after the digits on that line, the whole text is used instead: "code=408"
        // alone describes itself as "code=408".
        if (!desc.isEmpty())
            return desc;
    }
    const QString whole = nimOneLine(text);
    return whole.isEmpty() ? QStringLiteral("unknown") : whole;
}

// Code and description are chosen independently, so a caller may give one and let the exception
// supply the other. A blank description counts as not given. With code 408, no description and no
// exception, "login" gives "login code=408 desc=unknown".
QString nimFailureLine(const QString &operation, std::optional<int> code, const std::optional<QString> &desc,
                       const std::exception_ptr &error)
{
    const QString codeText = code ? QString::number(*code) : failureCodeOf(error);
    QString descText;
    if (desc && !desc->trimmed().isEmpty())
        descText = nimOneLine(*desc);
    else
        descText = error ? failureDescOf(error) : QStringLiteral("unknown");
    return operation + QStringLiteral(" code=") + codeText + QStringLiteral(" desc=") + descText;
}

void logNimFailure(const QString &operation, std::optional<int> code, const std::optional<QString> &desc,
                   const std::exception_ptr &error)
{
    debugLog(nimFailureLine(operation, code, desc, error));
}

QString nimCallLine(const std::optional<QString> &clientId, std::optional<int> code,
                    const std::optional<QString> &conversationId, const std::optional<QString> &desc,
                    const QString &operation, const QString &phase, const std::optional<QString> &serverId)
{
    // Collapsed but not shortened: unlike the failure line, a call line carries its description at
    // full length.
    const QString descText = nimLogCollapse(desc.value_or(QString()));
    return QStringLiteral("nim ") + operation + QLatin1Char(' ') + phase + QStringLiteral(" conv=")
           + nimLogPart(conversationId) + QStringLiteral(" client=") + nimLogPart(clientId)
           + QStringLiteral(" server=") + nimLogPart(serverId) + QStringLiteral(" code=")
           + (code ? QString::number(*code) : QStringLiteral("-")) + QStringLiteral(" desc=")
           + (descText.isEmpty() ? QStringLiteral("-") : descText);
}

void logNimCall(const std::optional<QString> &clientId, const std::optional<QString> &conversationId,
                const QString &operation, const QString &phase, std::optional<int> code,
                const std::optional<QString> &desc, const std::optional<QString> &serverId)
{
    // The two functions order their parameters differently. Several neighbours share a type, so a
    // swapped pair would still compile and print values under the wrong labels.
    debugLog(nimCallLine(clientId, code, conversationId, desc, operation, phase, serverId));
}

} // namespace orvane
