#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QTcpSocket;

namespace orvane {

// Whether a request head frames its body ambiguously: Content-Length given twice with
// different values or in a form that is not one number, or together with Transfer-Encoding,
// or a Transfer-Encoding that does not end in chunked. Two readers of such a request (a proxy
// and this server) can disagree on where it ends, so what follows could be run as a request
// nobody sent: it is answered 400 and the connection closed.
bool hasAmbiguousFraming(const QList<QPair<QByteArray, QByteArray>> &headers);

// Writes a 400 with the body given and closes the connection once it is out. Requests
// already read behind it on the same connection are never handled (see connectionRefused).
void refuseFraming(QTcpSocket *socket, const QByteArray &contentType, const QByteArray &body);

// A connection refused by refuseFraming: requests read behind the refused one are dropped.
bool connectionRefused(const QTcpSocket *socket);

} // namespace orvane
