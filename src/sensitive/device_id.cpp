/*
 * Derives the device id a sign-in sends. resolveStableDeviceId() reads the machine id, has
 * usableMachineId() tidy and check it, and returns its keyed hash; only when no usable id is left
 * does it ask the store for an anonymous one. Failures of the machine id source are absorbed,
 * while an exception from the store reaches the caller.
 */
#include "sensitive/device_id.h"

#include "sensitive/security_event_store.h"

#include <QSysInfo>
#include <array>
#include <optional>
#include <sodium.h>

namespace orvane {
namespace {

// An application-specific salt, not a secret: it only keeps our id apart from the raw one.
const std::array<unsigned char, crypto_auth_hmacsha256_KEYBYTES> &deviceIdHashKey()
{
    // Hashing the seed gives a key of the required length. A changed seed would change every id
    // that hashedMachineId() returns.
    static const std::array<unsigned char, crypto_auth_hmacsha256_KEYBYTES> key = [] {
        std::array<unsigned char, crypto_auth_hmacsha256_KEYBYTES> out{};
        const QByteArray seed = QByteArrayLiteral("orvane device id v1");
        crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char *>(seed.constData()),
                           static_cast<unsigned long long>(seed.size()));
        return out;
    }();
    return key;
}

bool withinDeviceIdLength(const QString &id) { return !id.isEmpty() && id.size() <= 128; }

} // namespace

QByteArray systemMachineId() { return QSysInfo::machineUniqueId(); }

std::optional<QString> usableMachineId(const QString &raw)
{
    QString id = raw.trimmed();
    // " {abc} " becomes "abc", while "{}" becomes empty and is refused below.
    if (id.size() >= 2 && id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')))
        id = id.mid(1, id.size() - 2).trimmed();
    if (!withinDeviceIdLength(id) || id == QLatin1String("9774d56d682e549c"))
        return std::nullopt;
    return id;
}

QString hashedMachineId(const QString &machineId)
{
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
    const QByteArray input = machineId.toUtf8();
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256(mac.data(), reinterpret_cast<const unsigned char *>(input.constData()),
                           static_cast<unsigned long long>(input.size()), deviceIdHashKey().data());
    // The 32 bytes of the hash become 64 hex digits, within the 128 characters allowed for an id.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(mac.data()), int(mac.size())).toHex());
}

QCoro::Task<QString> resolveStableDeviceId(std::shared_ptr<SecurityEventStore> store, MachineIdSource machineId)
{
    QString raw;
    try {
        raw = QString::fromUtf8(machineId ? machineId() : QByteArray());
    } catch (...) {
        // A source that throws counts as one without an id, so the store is still tried.
        raw.clear();
    }
    if (const auto usable = usableMachineId(raw))
        co_return hashedMachineId(*usable);
    if (!store)
        co_return QString();
    const QString anonymous = (co_await store->deviceId()).trimmed();
    // The anonymous id is sent unhashed; an empty or overlong one gives "" instead of being cut.
    co_return withinDeviceIdLength(anonymous) ? anonymous : QString();
}

} // namespace orvane
