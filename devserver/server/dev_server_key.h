#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// The server's own secret key (32 bytes): kept in "<database>.key" beside a database file,
// made with mode 0600 on first start; a server in memory (empty path) gets a fresh one each
// start. Throws a Failure when the file cannot be made or read, or holds no key of that size.
QByteArray devServerKey(const QString &databasePath);

// An account's IM token: a keyed hash (BLAKE2b under the server key) of the accid and the
// account's token generation, so the tables hold no token and a new generation revokes the
// old one.
QString devDerivedImToken(const QByteArray &serverKey, const QString &accid, qint64 generation);

} // namespace orvane
