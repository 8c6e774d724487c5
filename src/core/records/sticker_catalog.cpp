#include "core/records/sticker_catalog.h"

#include "core/api/profile_api.h"
#include "core/api/sticker_fetch.h"

#include <QCoro/QCoroSignal>

namespace orvane {
namespace {

std::unique_ptr<StickerCatalog> &stickerCatalogSlot()
{
    static std::unique_ptr<StickerCatalog> slot;
    return slot;
}

QCoro::Task<QList<StickerItem>> stickerFetchOutcome(std::shared_ptr<StickerFetch> fetch)
{
    if (!fetch->done)
        co_await qCoro(fetch.get(), &StickerFetch::finished);
    if (fetch->error)
        std::rethrow_exception(fetch->error);
    // A copy on purpose: QCoro's co_return moves from a non-const lvalue, and every caller
    // of this fetch reads the same list.
    co_return QList<StickerItem>(*fetch->items);
}

QCoro::Task<QList<StickerItem>> stickerListReady(QList<StickerItem> items) { co_return items; }

} // namespace

StickerCatalog::StickerCatalog() : self_(std::make_shared<StickerCatalog *>(this)) {}

StickerCatalog::~StickerCatalog() = default;

StickerCatalog &StickerCatalog::instance()
{
    auto &slot = stickerCatalogSlot();
    if (!slot)
        slot = std::make_unique<StickerCatalog>();
    return *slot;
}

void StickerCatalog::resetInstance() { stickerCatalogSlot() = std::make_unique<StickerCatalog>(); }

// Not a coroutine itself: the client is used before anything is awaited and the catalog is
// never touched once callers wait.
QCoro::Task<QList<StickerItem>> StickerCatalog::load(ProfileApi &client, QString token)
{
    if (items_ && token_ == token)
        return stickerListReady(*items_);
    std::shared_ptr<StickerFetch> fetch = inflight_;
    if (!fetch || inflightToken_ != token) {
        fetch = std::make_shared<StickerFetch>();
        inflight_ = fetch;
        inflightToken_ = token;
        runFetch(client.stickersList(token), token, fetch, self_);
    }
    return stickerFetchOutcome(std::move(fetch));
}

QCoro::Task<void> StickerCatalog::runFetch(QCoro::Task<QList<StickerItem>> call, QString token,
                                           std::shared_ptr<StickerFetch> fetch,
                                           std::weak_ptr<StickerCatalog *> catalog)
{
    try {
        fetch->items = co_await std::move(call);
    } catch (...) {
        fetch->error = std::current_exception();
    }
    if (const auto self = catalog.lock())
        (*self)->fetchFinished(fetch, token);
    fetch->finish();
}

void StickerCatalog::fetchFinished(const std::shared_ptr<StickerFetch> &fetch, const QString &token)
{
    // A fetch for a token that was superseded meanwhile never overwrites the catalog.
    if (inflightToken_ != token)
        return;
    if (inflight_ == fetch)
        inflight_.reset();
    if (fetch->items)
        replace(token, *fetch->items);
}

void StickerCatalog::replace(QString token, QList<StickerItem> items)
{
    token_ = std::move(token);
    items_ = std::move(items);
    // A copy: listeners may add or remove listeners while being called.
    const auto listeners = listeners_;
    for (const auto &[id, listener] : listeners)
        listener();
}

StickerCatalog::ListenerId StickerCatalog::addListener(std::function<void()> listener)
{
    const ListenerId id = nextListenerId_++;
    listeners_.append({id, std::move(listener)});
    return id;
}

void StickerCatalog::removeListener(ListenerId id)
{
    for (qsizetype i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i].first == id) {
            listeners_.removeAt(i);
            return;
        }
    }
}

} // namespace orvane
