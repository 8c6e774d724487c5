#include "core/base/redact.h"

#include <QRegularExpression>

namespace orvane {
namespace {

const QString kMasked = QStringLiteral("[已遮蔽]");

QString replaceAll(const QString &text, const QRegularExpression &pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement(match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString redact(const QString &text)
{
    static const auto ci = QRegularExpression::CaseInsensitiveOption;
    // An authorization header's value whatever its scheme ("Bearer v", "Basic v", "v"): the
    // scheme word would otherwise be taken as the whole value and the credential left.
    static const QRegularExpression authHeader(
        QStringLiteral(R"((authorization)\s*[:=]\s*(?:[A-Za-z][A-Za-z0-9._~+-]*[ \t]+)?\S+)"), ci);
    // JSON members: "token":"v" or "token": 123.
    static const QRegularExpression jsonQuoted(
        QStringLiteral(R"re((token|secret|password|authorization|bearer)"\s*:\s*"(?:[^"\\]|\\.)*")re"), ci);
    static const QRegularExpression jsonBare(
        QStringLiteral(R"re((token|secret|password|authorization|bearer)"\s*:\s*(?!")[^\s,}\]]+)re"), ci);
    // The same members inside a JSON-escaped text (a JSON document logged as a string):
    // \"token\":\"v\". In the value, \\\" and \\\\ are the inner document's own escapes.
    static const QRegularExpression escapedQuoted(
        QStringLiteral(R"re((token|secret|password|authorization|bearer)\\"\s*:\s*\\")re"
                       R"re((?:\\\\\\\\|\\\\\\"|\\\\[^"\\]|\\[^"\\]|[^"\\])*\\")re"),
        ci);
    static const QRegularExpression escapedBare(
        QStringLiteral(R"re((token|secret|password|authorization|bearer)\\"\s*:\s*(?!\\")[^\s,}\]\\]+)re"), ci);
    static const QRegularExpression keyValue(
        QStringLiteral(R"((token|secret|password|authorization|bearer)\s*[:=]\s*\S+)"), ci);
    // "Bearer v" with blanks only.
    static const QRegularExpression bearerBlank(QStringLiteral(R"((bearer)\s+(?!\[已遮蔽\])\S+)"), ci);
    static const QRegularExpression longHex(QStringLiteral(R"(\b[A-Fa-f0-9]{32,}\b)"));

    const auto keyMasked = [](const QRegularExpressionMatch &m) { return m.captured(1) + QLatin1Char('=') + kMasked; };
    QString out = replaceAll(text, authHeader, keyMasked);
    out = replaceAll(out, jsonQuoted, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + QStringLiteral("\":\"") + kMasked + QLatin1Char('"');
    });
    out = replaceAll(out, jsonBare, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + QStringLiteral("\":\"") + kMasked + QLatin1Char('"');
    });
    const auto escapedMasked = [](const QRegularExpressionMatch &m) {
        return m.captured(1) + QStringLiteral("\\\":\\\"") + kMasked + QStringLiteral("\\\"");
    };
    out = replaceAll(out, escapedQuoted, escapedMasked);
    out = replaceAll(out, escapedBare, escapedMasked);
    out = replaceAll(out, keyValue, keyMasked);
    out = replaceAll(out, bearerBlank, keyMasked);
    out.replace(longHex, kMasked);
    return out;
}

} // namespace orvane
