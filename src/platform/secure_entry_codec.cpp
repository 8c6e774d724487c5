/*
 * Turns a key and its value into one sealed byte string and back, and maps a key to a file name.
 * Both ways of sealing end in sealUtf8 and both ways of opening in openUtf8, so the layout is
 * written in one place and read in one place. Opening hands back the key found inside without
 * comparing it to a file name; that check is left to the caller.
 */
#include "platform/secure_entry_codec.h"

#include <QtEndian>
#include <cstring>
#include <sodium.h>

namespace orvane {
namespace {

// Sealing and naming get separate keys from one data key. With other numbers here, files already
// on disk would no longer be found or opened.
constexpr quint64 kSealPurpose = 1;
constexpr quint64 kNamePurpose = 2;
constexpr char kCodecHeader[4] = {'O', 'V', 'S', 0x01};
constexpr int kCodecHeaderSize = sizeof(kCodecHeader);
constexpr int kCodecNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kCodecTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int kCodecLengthSize = 4;
constexpr int kCodecNameHashSize = 16;

const unsigned char *codecBytes(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

unsigned char *codecBytes(QByteArray &bytes)
{
    return reinterpret_cast<unsigned char *>(bytes.data());
}

} // namespace

SecureEntryCodec::SecureEntryCodec(const DataKey &dataKey)
    : sealKey_(dataKey.derive(kSealPurpose)), nameKey_(dataKey.derive(kNamePurpose))
{
}

QString SecureEntryCodec::fileNameFor(const QString &key) const
{
    const QByteArray text = key.toUtf8();
    unsigned char hash[kCodecNameHashSize];
    // The hash has no random part, so a key leads to the same name each time: 16 bytes become 32
    // hex digits plus the suffix.
    crypto_generichash(hash, sizeof hash, codecBytes(text), text.size(), nameKey_.bytes(), DataKey::kSize);
    const QByteArray raw(reinterpret_cast<const char *>(hash), sizeof hash);
    return QString::fromLatin1(raw.toHex()) + kFileSuffix;
}

QByteArray SecureEntryCodec::seal(const QString &key, const QString &value) const
{
    return sealUtf8(key, value.toUtf8());
}

QByteArray SecureEntryCodec::sealUtf8(const QString &key, QByteArrayView value) const
{
    const QByteArray keyText = key.toUtf8();
    QByteArray plain;
    // Reserving the full size first keeps the appends from reallocating, which would leave an
    // unwiped copy of the plain text in freed memory.
    plain.reserve(kCodecLengthSize + keyText.size() + value.size());
    plain.resize(kCodecLengthSize);
    qToBigEndian<quint32>(quint32(keyText.size()), plain.data());
    plain.append(keyText);
    plain.append(value);

    // Key "ab" with value "xyz" makes 4 + 2 + 3 = 9 plain bytes, so 4 + 24 + 9 + 16 = 53 sealed
    // ones.
    QByteArray sealed(kCodecHeaderSize + kCodecNonceSize + plain.size() + kCodecTagSize, Qt::Uninitialized);
    std::copy(kCodecHeader, kCodecHeader + kCodecHeaderSize, sealed.data());
    unsigned char *nonce = codecBytes(sealed) + kCodecHeaderSize;
    // A nonce must not repeat under one key; at 24 bytes a random one suffices, with no counter to
    // store.
    randombytes_buf(nonce, kCodecNonceSize);
    unsigned long long cipherLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kCodecNonceSize, &cipherLength, codecBytes(plain),
                                               plain.size(), codecBytes(sealed), kCodecHeaderSize, nullptr,
                                               nonce, sealKey_.bytes());
    sodium_memzero(plain.data(), plain.size());
    sealed.truncate(kCodecHeaderSize + kCodecNonceSize + int(cipherLength));
    return sealed;
}

std::optional<SecureEntry> SecureEntryCodec::open(const QByteArray &sealed) const
{
    std::optional<SecureUtf8Entry> raw = openUtf8(sealed);
    if (!raw)
        return std::nullopt;
    SecureEntry entry{std::move(raw->key), QString::fromUtf8(raw->value)};
    sodium_memzero(raw->value.data(), size_t(raw->value.size()));
    return entry;
}

std::optional<SecureUtf8Entry> SecureEntryCodec::openUtf8(const QByteArray &sealed) const
{
    // The shortest valid input is 4 + 24 + 16 + 4 = 48 bytes. This keeps the sizes below from
    // going negative and ensures that the four length bytes exist.
    if (sealed.size() < kCodecHeaderSize + kCodecNonceSize + kCodecTagSize + kCodecLengthSize)
        return std::nullopt;
    if (!std::equal(kCodecHeader, kCodecHeader + kCodecHeaderSize, sealed.constData()))
        return std::nullopt;
    const unsigned char *nonce = codecBytes(sealed) + kCodecHeaderSize;
    const unsigned char *cipher = nonce + kCodecNonceSize;
    const qsizetype cipherLength = sealed.size() - kCodecHeaderSize - kCodecNonceSize;
    QByteArray plain(cipherLength - kCodecTagSize, Qt::Uninitialized);
    unsigned long long plainLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(codecBytes(plain), &plainLength, nullptr, cipher,
                                                   cipherLength, codecBytes(sealed), kCodecHeaderSize,
                                                   nonce, sealKey_.bytes())
        != 0) {
        return std::nullopt;
    }
    const quint32 keyLength = qFromBigEndian<quint32>(plain.constData());
    // The subtraction cannot wrap, as at least four bytes were decrypted. For the 53-byte example,
    // 2 is compared with 9 - 4 = 5.
    if (quint64(keyLength) > plainLength - kCodecLengthSize) {
        sodium_memzero(plain.data(), plain.size());
        return std::nullopt;
    }
    SecureUtf8Entry entry{QString::fromUtf8(plain.constData() + kCodecLengthSize, keyLength), QByteArray()};
    // The value stays in the decrypted buffer: moved to its front in place, not copied.
    const qsizetype valueLength = qsizetype(plainLength) - kCodecLengthSize - qsizetype(keyLength);
    // Source and target may overlap, hence memmove: "xyz" goes from offset 6 to 0.
    std::memmove(plain.data(), plain.constData() + kCodecLengthSize + keyLength, size_t(valueLength));
    // Truncating only shortens the array, so the leftover key and value bytes are wiped first.
    sodium_memzero(plain.data() + valueLength, size_t(plain.size() - valueLength));
    plain.truncate(valueLength);
    entry.value = std::move(plain);
    return entry;
}

} // namespace orvane
