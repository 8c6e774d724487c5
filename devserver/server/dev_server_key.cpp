/*
 * Obtains a 32-byte secret and derives text tokens from it. With a path, the first call creates
 * the key file and later calls read the same bytes back, so derived tokens survive a restart; with
 * an empty path, each call makes new bytes and tokens derived earlier stop matching. Nothing is
 * cached here: the caller keeps the key and passes it to each derivation.
 */
#include "devserver/server/dev_server_key.h"

#include "core/transport/errors.h"

#include <QFile>
#include <sodium.h>

namespace orvane {

namespace {

constexpr int kDevServerKeyBytes = 32;

QByteArray devFreshKey()
{
    // sodium_init answers 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        throw Failure(QStringLiteral("libsodium cannot start"));
    QByteArray key(kDevServerKeyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

} // namespace

QByteArray devServerKey(const QString &databasePath)
{
    if (databasePath.isEmpty())
        return devFreshKey();
    QFile file(databasePath + QStringLiteral(".key"));
    // NewOnly with the permissions: the file is born private, never briefly readable by others.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QByteArray key = devFreshKey();
        if (file.write(key) != key.size() || !file.flush())
            throw Failure(QStringLiteral("cannot write the server key %1").arg(file.fileName()));
        return key;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("cannot read the server key %1").arg(file.fileName()));
    // Asks for one byte too many, so a longer file reads as 33 bytes and is refused instead of
    // being cut to fit.
    const QByteArray key = file.read(kDevServerKeyBytes + 1);
    if (key.size() != kDevServerKeyBytes)
        throw Failure(QStringLiteral("the server key %1 is not %2 bytes").arg(file.fileName()).arg(kDevServerKeyBytes));
    return key;
}

QString devDerivedImToken(const QByteArray &serverKey, const QString &accid, qint64 generation)
{
    if (sodium_init() < 0)
        throw Failure(QStringLiteral("libsodium cannot start"));
    // NUL-separated: the accid is free text to the hash, so no two inputs run together.
    const QByteArray input = QByteArrayLiteral("orvane-im-token") + '\0' + accid.toUtf8() + '\0'
        + QByteArray::number(generation);
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(input.constData()),
                       size_t(input.size()), reinterpret_cast<const unsigned char *>(serverKey.constData()),
                       size_t(serverKey.size()));
    // The 32 hash bytes become 43 characters without padding.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace orvane
