#pragma once

#include "core/records/auth_records.h"
#include "core/records/favourite_records.h"
#include "friends/forward_target.h"
#include "im/favourites/favourite_forward.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// The filter chips of the list, in their order: the label and the kind sent ("" for all).
struct FavoriteFilterChip
{
    QString label;
    QString kind;
};
const QList<FavoriteFilterChip> &favoriteFilterChips();

// What the list reaches beyond the product server: the forward picker and the send of one
// favourite into a conversation. Empty members fall back to the product server's own
// conversation lookup and favourite forward; the picker has no fallback (no target: nothing
// is forwarded).
struct FavoritesListPorts
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    std::function<QCoro::Task<std::optional<ForwardTarget>>()> pickTarget;
    std::function<QCoro::Task<std::optional<qint64>>(ForwardTarget target)> conversationFor;
    std::function<QCoro::Task<void>(qint64 conversationId, FavoriteItem item)> send;
    // Forwards one favourite after its own target choice: true when it was sent, false when the
    // choice was cancelled. Empty: the picker, the conversation and the send above.
    std::function<QCoro::Task<bool>(FavoriteItem item)> forwardOne;
    // How the default send fetches a favourite's media (the IM storage among them).
    FavoriteForwardOptions forward;
};

// The state and rules of "我的收藏": the first page and the cursor pages after it, the kind
// filter, multi-select and the batch forward. Items are kept in server order; the list view
// mirrors them through `itemsReset` and `itemsAppended`.
class FavoritesListState final : public QObject
{
    Q_OBJECT
public:
    explicit FavoritesListState(FavoritesListPorts ports, QObject *parent = nullptr);
    ~FavoritesListState() override;

    const QList<FavoriteItem> &items() const { return items_; }
    const QString &filter() const { return filter_; }
    std::optional<qint64> nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<QString> &error() const { return error_; }
    bool selecting() const { return selecting_; }
    bool forwarding() const { return forwarding_; }
    int forwardGeneration() const { return generation_; }
    bool isSelected(qint64 id) const { return selected_.contains(id); }
    int selectedCount() const;
    bool allSelected() const;
    // The trailing row after the items: while a next page loads or one is known.
    bool hasTrailingRow() const { return !items_.isEmpty() && (loadingMore_ || nextCursor_.has_value()); }
    bool canEnterSelect() const { return !loading_ && !error_ && !items_.isEmpty(); }

    // The first page anew for the current filter; a reply to an older load is dropped.
    void reload();
    // The next page, only when one is known and none is loading.
    void loadMore();
    // The list's scroll offset and its maximum: asks for the next page within 80 px of the end.
    void scrolled(int offset, int maximum);
    void setFilter(const QString &kind);
    void enterSelect();
    void exitSelect(bool cancelForward = true);
    void toggleSelected(qint64 id);
    void toggleAll();
    QCoro::Task<void> forwardSelected();
    QCoro::Task<void> forwardItem(FavoriteItem item);

Q_SIGNALS:
    // Anything shown changed (flags, selection, error).
    void changed();
    // The items were replaced (a first page, or cleared for one).
    void itemsReset();
    // count items were appended at `first`.
    void itemsAppended(int first, int count);
    void snack(const QString &text);

private:
    QCoro::Task<void> loadFirst(int load);
    QCoro::Task<void> loadNext(int load, qint64 cursor);
    QCoro::Task<void> runBatch(QList<FavoriteItem> chosen);
    QCoro::Task<std::optional<qint64>> conversationFor(ForwardTarget target);
    QCoro::Task<void> sendOne(qint64 conversationId, FavoriteItem item);
    QCoro::Task<bool> forwardOneDefault(FavoriteItem item);
    void pruneSelection();
    bool generationHolds(int generation) const { return generation_ == generation; }

    FavoritesListPorts ports_;
    QString filter_;
    QList<FavoriteItem> items_;
    std::optional<qint64> nextCursor_;
    bool loading_ = true;
    bool loadingMore_ = false;
    std::optional<QString> error_;
    bool selecting_ = false;
    bool forwarding_ = false;
    int generation_ = 0;
    QSet<qint64> selected_;
    // Raised by every first-page load, so a late page of an older filter is dropped.
    int load_ = 0;
};

inline constexpr int kFavoritesPagingReach = 80;

} // namespace orvane
