#pragma once

#include "core/records/profile_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ProfileApi;
class StickerFetch;

// The saved stickers of one session token, shared by every screen of the main window: the
// sticker manager publishes its list here and the chat screen's panel reads it.
class StickerCatalog
{
public:
    using ListenerId = quint64;

    StickerCatalog();
    ~StickerCatalog();
    StickerCatalog(const StickerCatalog &) = delete;
    StickerCatalog &operator=(const StickerCatalog &) = delete;

    // The process-wide catalog, created on first use.
    static StickerCatalog &instance();
    // Replaces the process-wide catalog with an empty one (tests start from a clean state).
    static void resetInstance();

    // The list of the token: the cached one, else the fetch already running for that token,
    // else a new fetch. A fetch for a token that was superseded meanwhile answers its own
    // callers but does not change the catalog.
    QCoro::Task<QList<StickerItem>> load(ProfileApi &client, QString token);
    // Sets the token and its list, then calls every listener.
    void replace(QString token, QList<StickerItem> items);

    const std::optional<QList<StickerItem>> &items() const { return items_; }
    const std::optional<QString> &token() const { return token_; }

    // Listeners are called after every replace, in the order added.
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);

private:
    static QCoro::Task<void> runFetch(QCoro::Task<QList<StickerItem>> call, QString token,
                                      std::shared_ptr<StickerFetch> fetch, std::weak_ptr<StickerCatalog *> catalog);
    void fetchFinished(const std::shared_ptr<StickerFetch> &fetch, const QString &token);

    std::optional<QList<StickerItem>> items_;
    std::optional<QString> token_;
    QList<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId nextListenerId_ = 1;
    std::shared_ptr<StickerFetch> inflight_;
    std::optional<QString> inflightToken_;
    // Fetches outlive a catalog that tests replace; they look through this before touching it.
    std::shared_ptr<StickerCatalog *> self_;
};

} // namespace orvane
