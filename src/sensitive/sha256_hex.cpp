/*
 * Hashes a byte array in one call or a device piece by piece; both ways end in the same hex step,
 * so equal content gives equal text.
 */
#include "sensitive/sha256_hex.h"

#include <QIODevice>
#include <sodium.h>

namespace orvane {
namespace {

QString sha256HexDigest(const unsigned char (&digest)[crypto_hash_sha256_BYTES])
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), crypto_hash_sha256_BYTES).toHex());
}

} // namespace

QString sha256Hex(const QByteArray &bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return sha256HexDigest(digest);
}

std::optional<QString> sha256HexOf(QIODevice &device)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // Holds 1 MiB whatever the device's size; it can start uninitialised because only the bytes
    // just read into it are hashed.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = device.read(chunk.data(), chunk.size());
        if (read < 0)
            return std::nullopt;
        // Zero ends the input, so an empty device yields the digest of no bytes, not none.
        if (read == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  static_cast<unsigned long long>(read));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return sha256HexDigest(digest);
}

} // namespace orvane
