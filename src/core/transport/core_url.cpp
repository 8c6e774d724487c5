/*
 * Builds the URL, query and header text that requests are made of, and refuses what cannot be
 * sent. buildCoreUrl() joins base, path and encoded query through the same slash rule
 * absoluteUrlFor() uses, then parses the result once. The functions share no state, and refusals
 * are thrown as FormatException or CoreException.
 */
#include "core/transport/core_url.h"

#include "core/transport/core_exception.h"
#include "core/transport/errors.h"

namespace orvane {
namespace {

QString baseWithoutSlash(const QString &apiBase)
{
    return apiBase.endsWith(QLatin1Char('/')) ? apiBase.left(apiBase.size() - 1) : apiBase;
}

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

QString formEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        if (unreserved(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            // The unsigned cast keeps bytes from 0x80 up from giving a negative index into hex.
            // "é" is the UTF-8 bytes C3 A9 and comes out as "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

QString formEncodeQuery(const TextPairs &query)
{
    QStringList pairs;
    // An empty value drops the "=" too: the pairs (a, "") and (b, "x y") give "a&b=x+y".
    for (const auto &[key, value] : query)
        pairs << (value.isEmpty() ? formEncode(key) : formEncode(key) + QLatin1Char('=') + formEncode(value));
    return pairs.join(QLatin1Char('&'));
}

QUrl buildCoreUrl(const QString &apiBase, const QString &path, const TextPairs &query)
{
    QString text = baseWithoutSlash(apiBase) + path;
    if (!query.isEmpty())
        text += QLatin1Char('?') + formEncodeQuery(query);
    // Strict mode makes a malformed text invalid, where Qt's tolerant mode would repair it and
    // request a different address.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw FormatException(QStringLiteral("Invalid URL: ") + text);
    return url;
}

QString absoluteUrlFor(const QString &apiBase, const QString &path)
{
    const QString p = path.trimmed();
    if (p.startsWith(QStringLiteral("http://")) || p.startsWith(QStringLiteral("https://")))
        return p;
    const QString base = baseWithoutSlash(apiBase);
    // An empty path ends up as the base plus "/".
    return p.startsWith(QLatin1Char('/')) ? base + p : base + QLatin1Char('/') + p;
}

QString encodePathSegment(const QString &id, const QByteArray &keep)
{
    if (id.isEmpty() || id == QStringLiteral(".") || id == QStringLiteral(".."))
        throw CoreException(0, QStringLiteral("缺少有效的编号"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id, keep));
}

bool headerValueSafe(const QString &value)
{
    return !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) && !value.contains(QChar(0));
}

QByteArray headerValueBytes(const QString &value)
{
    if (!headerValueSafe(value))
        throw CoreException(0, QStringLiteral("请求头含有非法字符"));
    return value.toUtf8();
}

} // namespace orvane
