#pragma once

#include <QByteArrayView>
#include <QString>

namespace orvane {

// The MD5 digest (RFC 1321) as 32 lower-case hex digits, computed on the calling thread.
QString md5Hex(QByteArrayView bytes);

// md5Hex of a file's whole content, read at once. For background workers; a file that
// cannot be opened or read fails with a Failure.
QString md5HexOfFile(const QString &path);

// The same digest, read in 64 KiB chunks into a streaming hash so that large files never
// sit in memory whole. For background workers; read failures pass on.
QString md5HexOfFileChunked(const QString &path);

} // namespace orvane
