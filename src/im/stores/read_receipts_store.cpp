#include "im/stores/read_receipts_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <QPointer>
#include <functional>

namespace orvane {

QString showReadReceiptKey() { return storeKey(QStringLiteral("show_read_receipt")); }

ShowReadReceiptStore &ShowReadReceiptStore::instance()
{
    static ShowReadReceiptStore *store = new ShowReadReceiptStore(defaultSecureStorage());
    return *store;
}

ShowReadReceiptStore::ShowReadReceiptStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("read receipt switch")))
{
}

ShowReadReceiptStore::~ShowReadReceiptStore() = default;

QCoro::Task<void> ShowReadReceiptStore::load()
{
    if (loaded_)
        co_return;
    QPointer<ShowReadReceiptStore> self(this);
    auto storage = storage_;
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(showReadReceiptKey());
    } catch (...) {
        stored.reset();
    }
    if (!self)
        co_return;
    // A setShow that landed while the read was out is newer than what was read.
    if (!loaded_) {
        if (stored == QLatin1String("0"))
            show_ = false;
        else if (stored == QLatin1String("1"))
            show_ = true;
        loaded_ = true;
    }
    Q_EMIT changed();
}

QCoro::Task<void> ShowReadReceiptStore::setShow(bool show)
{
    show_ = show;
    loaded_ = true;
    Q_EMIT changed();
    auto storage = storage_;
    std::function<QCoro::Task<void>()> write = [storage, text = show ? QStringLiteral("1") : QStringLiteral("0")] {
        return storage->write(showReadReceiptKey(), text);
    };
    co_await writes_->run(std::move(write));
}

} // namespace orvane
