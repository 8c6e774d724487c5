/*
 * Keeps one on/off flag in memory and mirrors it to the secure storage. load reads the flag once,
 * while setShow changes it, signals and then queues the write. Both set loaded_, which stops a
 * late read from overwriting a newer choice.
 */
#include "im/stores/stored_switch.h"

#include "platform/secure_storage.h"
#include "platform/store_write_chain.h"

#include <QPointer>

namespace orvane {

StoredSwitch::StoredSwitch(std::shared_ptr<SecureStorage> storage, std::function<QString()> key, const QString &label)
    : storage_(std::move(storage)), key_(std::move(key)), writes_(std::make_unique<StoreWriteChain>(label))
{
}

StoredSwitch::~StoredSwitch() = default;

QCoro::Task<void> StoredSwitch::load()
{
    if (loaded_)
        co_return;
    // The switch can be destroyed during the read, so this pointer is tested before any member is
    // used again.
    QPointer<StoredSwitch> self(this);
    auto storage = storage_;
    const QString key = key_();
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(key);
    } catch (...) {
        stored.reset();
    }
    if (!self)
        co_return;
    // A setShow that landed while the read was out is newer than what was read.
    if (!loaded_) {
        // A missing or failed read equals neither text, so show_ keeps the value it had.
        if (stored == QLatin1String("0"))
            show_ = false;
        else if (stored == QLatin1String("1"))
            show_ = true;
        loaded_ = true;
    }
    Q_EMIT changed();
}

QCoro::Task<void> StoredSwitch::setShow(bool show)
{
    show_ = show;
    loaded_ = true;
    Q_EMIT changed();
    auto storage = storage_;
    // Key and text are captured by value, so each queued write stores the flag it was called with.
    std::function<QCoro::Task<void>()> write = [storage, key = key_(), text = show ? QStringLiteral("1") : QStringLiteral("0")] {
        return storage->write(key, text);
    };
    co_await writes_->run(std::move(write));
}

} // namespace orvane

#include "moc_stored_switch.cpp"
