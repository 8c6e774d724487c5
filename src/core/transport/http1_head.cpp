/*
 * Turns the raw bytes of an HTTP/1.x reply head into an Http1Head, and that head into a plan for
 * reading the body. readHttp1Head() keeps nothing between calls: while the empty line has not
 * arrived it answers More, and the caller calls again with the longer buffer. Size and line limits
 * are checked before headers are stored, and repeated headers are merged under their first
 * spelling. http1BodyPlan() then looks headers up through value() and relies on that merging when
 * it checks a repeated length.
 */
#include "core/transport/http1_head.h"

#include <QHash>
#include <algorithm>
#include <optional>

namespace orvane {

namespace {

// Narrower than HTTP's own token rule: letters, digits, '-' and '_'. A space before the colon
// therefore fails the head too.
bool http1HeadToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

Http1Head http1HeadFailed(QString why)
{
    Http1Head head;
    head.read = Http1Head::Read::Failed;
    head.failure = std::move(why);
    return head;
}

// "HTTP/1.x NNN reason": the three digits of the status, 100 or more.
std::optional<int> http1Status(QByteArrayView line, QByteArray &reason)
{
    if (!line.startsWith("HTTP/1."))
        return std::nullopt;
    const qsizetype space = line.indexOf(' ');
    // Makes sure that three digits follow the space. "HTTP/1.1 200" has its space at 8 and 12
    // bytes in all, which is just enough, and gives an empty reason.
    if (space < 0 || line.size() < space + 4)
        return std::nullopt;
    const QByteArrayView digits = line.sliced(space + 1, 3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Refuses a fourth digit, as in "HTTP/1.1 2000".
    if (line.size() > space + 4 && line[space + 4] != ' ')
        return std::nullopt;
    const int status = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    if (status < 100)
        return std::nullopt;
    reason = line.size() > space + 5 ? line.sliced(space + 5).toByteArray() : QByteArray();
    return status;
}

} // namespace

QByteArray Http1Head::value(QByteArrayView lowerName) const
{
    for (const auto &[name, text] : headers) {
        if (name.size() == lowerName.size() && name.compare(lowerName, Qt::CaseInsensitive) == 0)
            return text;
    }
    return {};
}

Http1Head readHttp1Head(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0 || end + 4 > kHttp1MaxHeadBytes) {
        // Without an empty line, up to 65536 bytes still mean More; one byte beyond that fails, so
        // the caller's buffer cannot grow without end.
        if (end >= 0 || bytes.size() > kHttp1MaxHeadBytes)
            return http1HeadFailed(QStringLiteral("The reply head is too large"));
        return {};
    }
    const QByteArrayView text = bytes.first(end);
    // Counted before anything is built, so a head of many short lines costs one pass.
    if (text.count('\n') > kHttp1MaxHeaderLines)
        return http1HeadFailed(QStringLiteral("The reply head has too many header lines"));

    Http1Head head;
    head.size = end + 4;
    // The last line's CRLF lies outside `text`, so -1 here means a head with no headers, and -1
    // inside the loop marks the last header line.
    qsizetype lineEnd = text.indexOf('\n');
    const auto status = http1Status(text.first(lineEnd < 0 ? text.size() : lineEnd).trimmed(), head.reason);
    if (!status)
        return http1HeadFailed(QStringLiteral("The reply's status line is not HTTP/1.1"));
    head.status = *status;

    QHash<QByteArray, qsizetype> seen; // lower-case name -> its place in head.headers
    while (lineEnd >= 0) {
        const qsizetype start = lineEnd + 1;
        lineEnd = text.indexOf('\n', start);
        QByteArrayView line = text.sliced(start, (lineEnd < 0 ? text.size() : lineEnd) - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // A line starting with a space or tab would continue the header before it; such folding is
        // refused, not joined. One CR was cut off above, so a CR still present is inside the line.
        if (line.startsWith(' ') || line.startsWith('\t') || colon <= 0 || !http1HeadToken(line.first(colon))
            || line.contains('\r') || line.contains('\n') || line.contains('\0'))
            return http1HeadFailed(QStringLiteral("The reply head has a malformed header"));
        const QByteArray name = line.first(colon).toByteArray();
        const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
        const QByteArray lower = name.toLower();
        const auto place = seen.constFind(lower);
        if (place == seen.constEnd()) {
            seen.insert(lower, head.headers.size());
            head.headers.append({name, value});
        } else {
            // Places in `seen` stay valid because headers are only appended. "Vary: A" and then
            // "vary: B" leave one entry, "Vary" with "A, B".
            QByteArray &joined = head.headers[*place].second;
            joined += ", ";
            joined += value;
        }
    }
    head.read = head.status < 200 ? Http1Head::Read::Interim : Http1Head::Read::Final;
    return head;
}

Http1BodyPlan http1BodyPlan(const Http1Head &head, bool headRequest)
{
    Http1BodyPlan plan;
    const QByteArray encoding = head.value("content-encoding").trimmed().toLower();
    // Compares the whole value, so a list such as "gzip, deflate" does not count as compressed.
    plan.compressed = encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate";
    const QByteArray transfer = head.value("transfer-encoding").toLower();
    const QByteArray length = head.value("content-length");
    // Comes first because these replies have no body even when their headers declare a length or
    // an encoding.
    if (headRequest || head.status == 204 || head.status == 304) {
        plan.mode = Http1Framing::Mode::Empty;
        plan.compressed = false;
    } else if (!transfer.isEmpty()) {
        // Chunked only as the last coding; otherwise the body runs until the close.
        const bool chunked = transfer.split(',').last().trimmed() == "chunked";
        plan.mode = chunked ? Http1Framing::Mode::Chunked : Http1Framing::Mode::UntilClose;
    } else if (!length.isEmpty()) {
        std::optional<qint64> declared;
        // Repeated lengths arrive here joined: "5, 5" is accepted as 5, while "5, 6" or "5," makes
        // the plan unsound.
        for (const QByteArray &each : length.split(',')) {
            bool number = false;
            const qint64 n = each.trimmed().toLongLong(&number);
            if (!number || n < 0 || (declared && *declared != n)) {
                plan.sound = false;
                return plan;
            }
            declared = n;
        }
        plan.mode = Http1Framing::Mode::Length;
        plan.length = *declared;
    } else {
        plan.mode = Http1Framing::Mode::UntilClose;
    }
    return plan;
}

} // namespace orvane
