/*
 * Loads the favourites page by page, keeps the selection and forwards favourites, telling its view
 * about it through signals. A first page starts in reload and a further one in loadMore; both wait
 * for the server in a coroutine and change the state when the reply comes. Since the object may be
 * deleted or moved on during such a wait, each load carries the value of load_ it started with,
 * and a batch forward that of generation_; a mismatch afterwards means the result is dropped. Row
 * signals go out before changed, so a listener has its rows in place when it redraws.
 */
#include "favorites/list/favorites_list_state.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "favorites/list/favorite_batch_forward_message.h"
#include "im/favourites/favourite_forward.h"

#include <QPointer>

namespace orvane {
namespace {

constexpr int kFavoritesPageSize = 20;
const QString kTeamWithoutConversation = QStringLiteral("这个群还没有会话");

// The failure as the list shows it in place of its rows: its text form with secrets removed.
QString favoritesLoadFailureText(const std::exception_ptr &failure)
{
    return redact(failureText(failure));
}

} // namespace

const QList<FavoriteFilterChip> &favoriteFilterChips()
{
    // The order is a contract: the page makes its chips from this list and later pairs them with
    // it by index.
    static const QList<FavoriteFilterChip> chips = {
        {QStringLiteral("全部"), QString()},           {QStringLiteral("文本"), QStringLiteral("text")},
        {QStringLiteral("链接"), QStringLiteral("link")}, {QStringLiteral("图片"), QStringLiteral("image")},
        {QStringLiteral("文件"), QStringLiteral("file")},
    };
    return chips;
}

FavoritesListState::FavoritesListState(FavoritesListPorts ports, QObject *parent)
    : QObject(parent), ports_(std::move(ports))
{
}

FavoritesListState::~FavoritesListState() = default;

int FavoritesListState::selectedCount() const
{
    // Counts over the items, not the set, so an id that is no longer in the list does not count.
    int count = 0;
    for (const FavoriteItem &item : items_)
        count += selected_.contains(item.id) ? 1 : 0;
    return count;
}

bool FavoritesListState::allSelected() const
{
    // Without this an empty list would pass the loop and count as fully selected.
    if (items_.isEmpty())
        return false;
    for (const FavoriteItem &item : items_)
        if (!selected_.contains(item.id))
            return false;
    return true;
}

void FavoritesListState::reload()
{
    // If load 3 is still waiting when this raises load_ to 4, the reply to 3 finds the mismatch
    // and changes nothing.
    const int load = ++load_;
    loading_ = true;
    loadingMore_ = false; // a next page still on its way belongs to the old list and is dropped
    error_.reset();
    // The selection is left alone here: loadFirst keeps those ids that come back with the new
    // page.
    items_.clear();
    nextCursor_.reset();
    Q_EMIT itemsReset();
    Q_EMIT changed();
    loadFirst(load);
}

QCoro::Task<void> FavoritesListState::loadFirst(int load)
{
    const QPointer<FavoritesListState> self(this);
    std::optional<FavoriteListPage> page;
    std::exception_ptr failure;
    try {
        page = co_await ports_.client->favoritesList(ports_.session.token, filter_, kFavoritesPageSize, std::nullopt);
    } catch (...) {
        // The failure is kept, not handled here, so that the check for a stale load below covers
        // failures as well as pages.
        failure = std::current_exception();
    }
    // The order matters: load_ may be read only once self is known to be alive.
    if (!self || load != load_)
        co_return;
    loading_ = false;
    if (page) {
        items_ = std::move(page->items);
        nextCursor_ = page->nextCursor;
        pruneSelection();
    } else {
        error_ = favoritesLoadFailureText(failure);
        selected_.clear();
    }
    Q_EMIT itemsReset();
    Q_EMIT changed();
}

void FavoritesListState::loadMore()
{
    // While a first page loads, an answer for the old cursor would be of no use; reload clears the
    // cursor for the same reason.
    if (!nextCursor_ || loadingMore_ || loading_)
        return;
    loadingMore_ = true;
    Q_EMIT changed();
    // load_ is passed on without being raised: the next page belongs to the current first page and
    // becomes stale with it.
    loadNext(load_, *nextCursor_);
}

QCoro::Task<void> FavoritesListState::loadNext(int load, qint64 cursor)
{
    const QPointer<FavoritesListState> self(this);
    std::optional<FavoriteListPage> page;
    std::exception_ptr failure;
    try {
        page = co_await ports_.client->favoritesList(ports_.session.token, filter_, kFavoritesPageSize, cursor);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || load != load_)
        co_return;
    loadingMore_ = false;
    if (!page) {
        Q_EMIT changed();
        // A failed next page is told in passing and not put in error_, which would replace the
        // rows already loaded.
        Q_EMIT snack(favoritesLoadFailureText(failure));
        co_return;
    }
    // Taken before the append, as the index of the first new row: 20 items and a page of 20 more
    // give itemsAppended(20, 20).
    const int first = int(items_.size());
    items_.append(page->items);
    nextCursor_ = page->nextCursor;
    pruneSelection();
    if (!page->items.isEmpty())
        Q_EMIT itemsAppended(first, int(page->items.size()));
    Q_EMIT changed();
}

void FavoritesListState::scrolled(int offset, int maximum)
{
    // With a maximum of 1000 the next page is asked for from 920 on. A list too short to scroll
    // has maximum 0 and passes at once, so pages follow until the view is filled.
    if (!loadingMore_ && nextCursor_ && offset >= maximum - kFavoritesPagingReach)
        loadMore();
}

void FavoritesListState::setFilter(const QString &kind)
{
    if (kind == filter_)
        return;
    // Set before reload, since loadFirst reads the filter for its request.
    filter_ = kind;
    reload();
}

void FavoritesListState::enterSelect()
{
    selecting_ = true;
    selected_.clear();
    Q_EMIT changed();
}

void FavoritesListState::exitSelect(bool cancelForward)
{
    // Raising the generation makes a running batch stop before its next send; the send already on
    // its way is not called back. Without cancelForward the batch keeps its generation and clears
    // forwarding_ itself.
    if (cancelForward)
        ++generation_;
    selecting_ = false;
    selected_.clear();
    if (cancelForward)
        forwarding_ = false;
    Q_EMIT changed();
}

void FavoritesListState::toggleSelected(qint64 id)
{
    if (forwarding_)
        return;
    // remove returns false when the id was not in the set, which is the case for adding it.
    if (!selected_.remove(id))
        selected_.insert(id);
    Q_EMIT changed();
}

void FavoritesListState::toggleAll()
{
    // Decided before the loop, which changes the answer. With 3 of 5 selected the first call adds
    // the other 2, the next removes all 5.
    const bool all = allSelected();
    for (const FavoriteItem &item : std::as_const(items_)) {
        if (all)
            selected_.remove(item.id);
        else
            selected_.insert(item.id);
    }
    Q_EMIT changed();
}

void FavoritesListState::pruneSelection()
{
    QSet<qint64> loaded;
    for (const FavoriteItem &item : std::as_const(items_))
        loaded.insert(item.id);
    selected_.intersect(loaded);
}

QCoro::Task<std::optional<qint64>> FavoritesListState::conversationFor(ForwardTarget target)
{
    if (ports_.conversationFor)
        return ports_.conversationFor(std::move(target));
    return coreConversationIdForForwardTarget(ports_.session.token, ports_.client, std::move(target));
}

QCoro::Task<void> FavoritesListState::sendOne(qint64 conversationId, FavoriteItem item)
{
    if (ports_.send) {
        co_await ports_.send(conversationId, std::move(item));
        co_return;
    }
    co_await sendFavoriteForward(ports_.session.token, conversationId, ports_.client, std::move(item), ports_.forward);
}

QCoro::Task<void> FavoritesListState::forwardItem(FavoriteItem item)
{
    if (forwarding_)
        co_return;
    const QPointer<FavoritesListState> self(this);
    try {
        const bool sent = ports_.forwardOne ? co_await ports_.forwardOne(std::move(item))
                                            : co_await forwardOneDefault(std::move(item));
        if (self && sent)
            Q_EMIT snack(QStringLiteral("已转发"));
    } catch (const std::exception &failure) {
        if (self)
            Q_EMIT snack(presentError(failure));
    }
}

QCoro::Task<bool> FavoritesListState::forwardOneDefault(FavoriteItem item)
{
    if (!ports_.pickTarget)
        co_return false;
    const QPointer<FavoritesListState> self(this);
    const std::optional<ForwardTarget> target = co_await ports_.pickTarget();
    if (!self || !target)
        co_return false;
    const std::optional<qint64> conversation = co_await conversationFor(*target);
    if (!self)
        co_return false;
    // Thrown, not returned as false: false stands for a cancelled choice, about which forwardItem
    // says nothing.
    if (!conversation || *conversation < 1)
        throw StateError(kTeamWithoutConversation);
    co_await sendOne(*conversation, std::move(item));
    co_return bool(self);
}

QCoro::Task<void> FavoritesListState::forwardSelected()
{
    if (forwarding_)
        co_return;
    // Copied before the picker opens, so a reload meanwhile does not change what is sent. Walking
    // the items also gives list order, which the set does not have.
    QList<FavoriteItem> chosen;
    for (const FavoriteItem &item : std::as_const(items_))
        if (selected_.contains(item.id))
            chosen.append(item);
    if (chosen.isEmpty() || !ports_.pickTarget)
        co_return;
    const QPointer<FavoritesListState> self(this);
    const std::optional<ForwardTarget> target = co_await ports_.pickTarget();
    // Select mode may have been left while the picker was open; nothing is sent then.
    if (!self || !target || !selecting_)
        co_return;
    const int generation = ++generation_;
    forwarding_ = true;
    Q_EMIT changed();
    try {
        const std::optional<qint64> conversation = co_await conversationFor(*target);
        if (!self || !generationHolds(generation))
            co_return;
        if (!conversation || *conversation < 1) {
            Q_EMIT snack(kTeamWithoutConversation);
        } else {
            int sent = 0;
            bool interrupted = false;
            QSet<qint64> failedIds;
            QStringList failures;
            for (const FavoriteItem &item : std::as_const(chosen)) {
                if (!self || !generationHolds(generation) || !selecting_) {
                    interrupted = true;
                    break;
                }
                // Caught per item, so one failed send does not keep the rest from going out.
                try {
                    co_await sendOne(*conversation, item);
                    ++sent;
                } catch (const std::exception &failure) {
                    failedIds.insert(item.id);
                    failures.append(presentError(failure));
                }
            }
            // A send that outlived the page or a cancel ends the run without a word.
            if (!self || !generationHolds(generation))
                co_return;
            // When select mode ended before the first send, there is no result to tell.
            if (!(interrupted && sent == 0 && failures.isEmpty())) {
                // What failed stays selected for another try: of 3 chosen with the second failing,
                // sent is 2, that one remains and select mode stays on.
                for (const FavoriteItem &item : std::as_const(chosen))
                    if (!failedIds.contains(item.id))
                        selected_.remove(item.id);
                Q_EMIT snack(favoriteBatchForwardMessage(failures, sent));
                // Called with false so that the generation still holds below, where forwarding_ is
                // cleared.
                if (failures.isEmpty() && selecting_ && !interrupted)
                    exitSelect(false);
            }
        }
    } catch (const std::exception &failure) {
        if (!self || !generationHolds(generation))
            co_return;
        Q_EMIT snack(presentError(failure));
    }
    // Also reached when no conversation was found. After a cancel the flag is no longer this
    // run's: exitSelect has cleared it, and a newer batch may have set it again.
    if (self && generationHolds(generation)) {
        forwarding_ = false;
        Q_EMIT changed();
    }
}

} // namespace orvane

#include "moc_favorites_list_state.cpp"
