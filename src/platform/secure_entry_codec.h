#pragma once

#include "platform/data_key.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace orvane {

struct SecureEntry
{
    QString key;
    QString value;

    bool operator==(const SecureEntry &) const = default;
};

// An entry whose value is still the UTF-8 bytes it was sealed from.
struct SecureUtf8Entry
{
    QString key;
    QByteArray value;
};

// The on-disk form of one stored value. A file holds
//   "OVS" 0x01 | 24-byte nonce | XChaCha20-Poly1305 ciphertext of (u32 key length | key | value)
// with the 4-byte header as associated data. The key travels inside the ciphertext, so that a
// file copied over another key's file is recognised and refused. File names are a keyed
// BLAKE2b hash of the key: they reveal neither the key nor which accounts have data.
class SecureEntryCodec
{
public:
    explicit SecureEntryCodec(const DataKey &dataKey);

    static inline const QString kFileSuffix = QStringLiteral(".ovs");

    QString fileNameFor(const QString &key) const;
    QByteArray seal(const QString &key, const QString &value) const;
    // The same for a value already in UTF-8: a large serialised value is sealed from one buffer
    // of its own size, without a UTF-16 copy and an over-allocated UTF-8 one on the way.
    QByteArray sealUtf8(const QString &key, QByteArrayView value) const;
    // The entry of a sealed file; none for anything truncated, tampered or sealed under
    // another data key.
    std::optional<SecureEntry> open(const QByteArray &sealed) const;
    // The same with the value left in UTF-8, for a large value that is parsed rather than shown
    // (no UTF-16 copy of it).
    std::optional<SecureUtf8Entry> openUtf8(const QByteArray &sealed) const;

private:
    DataKey sealKey_;
    DataKey nameKey_;
};

} // namespace orvane
