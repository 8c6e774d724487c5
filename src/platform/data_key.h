#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace orvane {

// The 32-byte key under which every stored value is encrypted. Copies share one buffer,
// which is wiped when the last copy goes.
class DataKey
{
public:
    static constexpr int kSize = 32;

    // A fresh random key.
    static DataKey generate();
    // The key from its text form (base64 of exactly kSize bytes); none for anything else.
    static std::optional<DataKey> fromText(const QString &text);
    // The key from raw bytes (tests); none unless exactly kSize bytes.
    static std::optional<DataKey> fromBytes(const QByteArray &bytes);

    QString toText() const;
    const unsigned char *bytes() const { return bytes_->data(); }

    // Derived keys, so that one key never serves two purposes.
    DataKey derive(quint64 purpose) const;

private:
    using Buffer = std::array<unsigned char, kSize>;
    explicit DataKey(std::shared_ptr<Buffer> bytes) : bytes_(std::move(bytes)) {}
    static std::shared_ptr<Buffer> emptyBuffer();

    std::shared_ptr<Buffer> bytes_;
};

// Initialises libsodium once; fails with SecureStorageFailure when it cannot.
void ensureSodium();

} // namespace orvane
