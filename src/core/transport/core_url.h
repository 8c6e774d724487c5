#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

namespace orvane {

// Ordered text pairs: query items and extra headers keep the order they were given in.
using TextPairs = QList<std::pair<QString, QString>>;

// Form encoding: unreserved characters kept, a blank as "+", other bytes as upper-case %XX.
QString formEncode(const QString &text);
QString formEncodeQuery(const TextPairs &query);

// The API base without one trailing "/", then the path, then "?" and the encoded query
// when there is one. Fails with FormatException when the result is no valid URL.
QUrl buildCoreUrl(const QString &apiBase, const QString &path, const TextPairs &query);

// A server-relative address made absolute against the API base.
QString absoluteUrlFor(const QString &apiBase, const QString &path);

// An id placed in a URL path as one percent-encoded segment; the characters of keep stay as
// they are. An empty id, "." and ".." fail with CoreException status 0 ("缺少有效的编号"):
// percent-encoding keeps the dots and the URL parser would fold them into the path.
QString encodePathSegment(const QString &id, const QByteArray &keep = {});

// True when the text may go into an HTTP header value: no carriage return, line feed or NUL,
// which would end the header (or the whole request) early.
bool headerValueSafe(const QString &value);
// The value as header bytes; fails with CoreException status 0 when it is not safe.
QByteArray headerValueBytes(const QString &value);

} // namespace orvane
