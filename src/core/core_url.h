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

// An id placed in a URL path as one percent-encoded segment.
QString encodePathSegment(const QString &id);

} // namespace orvane
