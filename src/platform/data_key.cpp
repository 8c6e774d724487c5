/*
 * Makes, parses, prints and derives 32-byte keys with libsodium. New keys are filled into a buffer
 * from emptyBuffer(), whose deleter wipes it, and text passes through fromText() into fromBytes().
 */
#include "platform/data_key.h"

#include "platform/secure_storage.h"

#include <QByteArray>
#include <sodium.h>

namespace orvane {

void ensureSodium()
{
    // The static runs sodium_init() once, even with several threads; a failed result is kept, so
    // later calls throw as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw SecureStorageFailure(QStringLiteral("libsodium could not be initialised"));
}

std::shared_ptr<DataKey::Buffer> DataKey::emptyBuffer()
{
    return std::shared_ptr<Buffer>(new Buffer{}, [](Buffer *buffer) {
        sodium_memzero(buffer->data(), buffer->size());
        delete buffer;
    });
}

DataKey DataKey::generate()
{
    ensureSodium();
    auto buffer = emptyBuffer();
    randombytes_buf(buffer->data(), buffer->size());
    return DataKey(std::move(buffer));
}

std::optional<DataKey> DataKey::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    auto buffer = emptyBuffer();
    std::copy(bytes.cbegin(), bytes.cend(), reinterpret_cast<char *>(buffer->data()));
    return DataKey(std::move(buffer));
}

std::optional<DataKey> DataKey::fromText(const QString &text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    auto key = fromBytes(decoded.decoded);
    // Wiped after fromBytes() has copied it, whether or not the length was right: 40 characters of
    // base64 can give 30 bytes, which are refused.
    sodium_memzero(decoded.decoded.data(), decoded.decoded.size());
    return key;
}

QString DataKey::toText() const
{
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes_->data()), kSize);
    return QString::fromLatin1(raw.toBase64());
}

DataKey DataKey::derive(quint64 purpose) const
{
    ensureSodium();
    static_assert(crypto_kdf_KEYBYTES == kSize);
    auto buffer = emptyBuffer();
    // The same key and purpose give the same result. The 8-character context is part of the input,
    // so changing it changes all derived keys.
    crypto_kdf_derive_from_key(buffer->data(), buffer->size(), purpose, "ovstore1", bytes_->data());
    return DataKey(std::move(buffer));
}

} // namespace orvane
