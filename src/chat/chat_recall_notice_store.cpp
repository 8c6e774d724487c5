#include "chat/chat_recall_notice_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <QPointer>
#include <functional>

namespace orvane {

QString showRecallNoticeKey() { return storeKey(QStringLiteral("show_recall_notice")); }

ShowRecallNoticeStore &ShowRecallNoticeStore::instance()
{
    static ShowRecallNoticeStore *store = new ShowRecallNoticeStore(defaultSecureStorage());
    return *store;
}

ShowRecallNoticeStore::ShowRecallNoticeStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), writes_(std::make_unique<StoreWriteChain>(QStringLiteral("recall notice switch")))
{
}

ShowRecallNoticeStore::~ShowRecallNoticeStore() = default;

QCoro::Task<void> ShowRecallNoticeStore::load()
{
    if (loaded_)
        co_return;
    QPointer<ShowRecallNoticeStore> self(this);
    auto storage = storage_;
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(showRecallNoticeKey());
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

QCoro::Task<void> ShowRecallNoticeStore::setShow(bool show)
{
    show_ = show;
    loaded_ = true;
    Q_EMIT changed();
    auto storage = storage_;
    std::function<QCoro::Task<void>()> write = [storage, text = show ? QStringLiteral("1") : QStringLiteral("0")] {
        return storage->write(showRecallNoticeKey(), text);
    };
    co_await writes_->run(std::move(write));
}

} // namespace orvane
