#pragma once

#include "core/async/one_shot.h"
#include "platform/memory_secure_storage.h"
#include "platform/secure_storage.h"

namespace orvane::test {

// Reads wait until the test opens the gate, as a keychain-backed storage would; writes and
// removals land at once.
class ReadGatedStorage final : public SecureStorage
{
public:
    explicit ReadGatedStorage(QMap<QString, QString> values = {}) : inner_(std::move(values)) {}
    void open() { gate_.settle(); }
    const QMap<QString, QString> &values() const { return inner_.values(); }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // A copy: the storage may be gone by the time the gate opens.
        const OneShot gate = gate_;
        co_await gate;
        co_return co_await inner_.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override { return inner_.write(key, value); }
    QCoro::Task<void> remove(QString key) override { return inner_.remove(key); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return inner_.readAll(); }

private:
    MemorySecureStorage inner_;
    OneShot gate_;
};

} // namespace orvane::test
