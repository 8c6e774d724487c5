#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace orvane {

// Whether a request names this server the way its own clients do: exactly one Host header,
// "127.0.0.1:<port>" or "localhost:<port>" (any letter case). A web page whose site name was
// pointed at 127.0.0.1 (DNS rebinding) sends its own name and is refused, as is a request
// that names no host or two.
bool loopbackHostAllowed(const QList<QPair<QByteArray, QByteArray>> &headers, quint16 port);

} // namespace orvane
