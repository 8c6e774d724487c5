/*
 * Two ways to get the same hex digest of a file: one reads the content whole and passes it to
 * md5Hex, the other feeds it piece by piece into a running hash. Both open the file through one
 * helper and report an open or read error as a Failure that carries the file name and Qt's error
 * text.
 */
#include "core/base/md5.h"

#include "core/transport/errors.h"

#include <QCryptographicHash>
#include <QFile>

namespace orvane {
namespace {

constexpr qint64 kMd5ChunkBytes = 65536;

Failure md5FileFailure(const QFile &file)
{
    return Failure(QStringLiteral("读取文件失败: %1 (%2)").arg(file.fileName(), file.errorString()));
}

void md5OpenForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw md5FileFailure(file);
}

} // namespace

QString md5Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString md5HexOfFile(const QString &path)
{
    QFile file(path);
    md5OpenForReading(file);
    const QByteArray content = file.readAll();
    // readAll() has no error return: after a failed read it gives whatever it got. Without this
    // check, the digest of a partial file would pass for the real one.
    if (file.error() != QFileDevice::NoError)
        throw md5FileFailure(file);
    return md5Hex(content);
}

QString md5HexOfFileChunked(const QString &path)
{
    QFile file(path); // closed by its destructor on every path, failures included
    md5OpenForReading(file);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Left uninitialized because only the first `got` bytes, those just read, are ever hashed.
    QByteArray chunk(kMd5ChunkBytes, Qt::Uninitialized);
    for (;;) {
        // A read may return fewer bytes than asked for, so only 0 ends the loop; a negative count
        // is an error.
        const qint64 got = file.read(chunk.data(), kMd5ChunkBytes);
        if (got < 0)
            throw md5FileFailure(file);
        if (got == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace orvane
