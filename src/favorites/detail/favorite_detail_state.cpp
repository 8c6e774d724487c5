/*
 * Holds the favourite behind the detail page and runs its requests. Server replies to a reload or
 * an edit are merged with the item on screen by presentFavoriteDetail and then go through show(),
 * which stores the item, starts a picture load if the address changed and emits changed(). Failed
 * edits, deletes, link openings and forwards are reported through snack(), a failed reload through
 * error_. Each coroutine that waits takes a QPointer to this first and tests it before touching
 * members again. start() has to run first: until an item is set, the actions return without doing
 * anything.
 */
#include "favorites/detail/favorite_detail_state.h"

#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "favorites/detail/favorite_detail_present.h"
#include "update/url_opener.h"

#include <QUrl>

namespace orvane {

FavoriteDetailState::FavoriteDetailState(FavoriteDetailArgs args, QObject *parent)
    : QObject(parent), args_(std::move(args))
{
    if (!args_.opener)
        args_.opener = desktopUrlOpener();
}

FavoriteDetailState::~FavoriteDetailState() = default;

void FavoriteDetailState::start()
{
    // Showing comes first so that item_ is set when reload() computes loading_; the page then has
    // content during the request and keeps it if the request fails.
    show(presentFavoriteDetail(args_.initialItem));
    reload();
}

void FavoriteDetailState::show(const FavoriteItem &item)
{
    item_ = item;
    QString url;
    if (item.favType == QStringLiteral("image")) {
        if (const QString stored = item.url.value_or(QString()).trimmed(); !stored.isEmpty())
            url = args_.client ? args_.client->absoluteUrl(stored) : stored;
    }
    // An unchanged address keeps the picture as it is, so a rename does not fetch it again; a
    // failed picture is likewise not retried by a reload that brings the same address.
    if (url != pictureUrl_ || (url.isEmpty() && picture_ != Picture::none)) {
        // Must be set before loadPicture() runs, which compares it with its own address to tell
        // whether its answer still counts.
        pictureUrl_ = url;
        pictureImage_ = QImage();
        picture_ = url.isEmpty() ? Picture::none : Picture::loading;
        if (!url.isEmpty())
            loadPicture(url);
    }
    Q_EMIT changed();
}

QCoro::Task<void> FavoriteDetailState::loadPicture(QString url)
{
    QPointer<FavoriteDetailState> self(this);
    QImage image;
    // Whatever is thrown, the image stays null, and that is what turns into Picture::failed below.
    try {
        image = co_await loadFavoritePicture(url, args_.picture);
    } catch (...) {
    }
    // A newer address replaced this one, or the page is gone: this answer is stale.
    if (!self || pictureUrl_ != url)
        co_return;
    pictureImage_ = image;
    picture_ = image.isNull() ? Picture::failed : Picture::ready;
    Q_EMIT changed();
}

QCoro::Task<void> FavoriteDetailState::reload()
{
    QPointer<FavoriteDetailState> self(this);
    loading_ = !item_;
    error_.reset();
    Q_EMIT changed();
    try {
        const FavoriteItem reply = co_await args_.client->favoriteDetail(args_.session.token, args_.favoriteId);
        if (!self)
            co_return;
        // Cleared before show(), whose changed() signal makes listeners read it.
        loading_ = false;
        // Passing the current item lets a reply without a source name keep the one on screen.
        show(presentFavoriteDetail(reply, item_));
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // A shown item stays; the error only shows when there is nothing else.
        error_ = redact(failureText(failure));
        loading_ = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> FavoriteDetailState::update(std::optional<QString> tags, std::optional<QString> title)
{
    if (!item_)
        co_return;
    // item_ is replaced only by the server's reply, so after a failure the old title and tags stay
    // on screen.
    QPointer<FavoriteDetailState> self(this);
    try {
        const FavoriteItem reply =
            co_await args_.client->favoriteUpdate(args_.session.token, args_.favoriteId, tags, title);
        if (!self)
            co_return;
        show(presentFavoriteDetail(reply, item_));
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        Q_EMIT snack(redact(failureText(failure)));
    }
}

// nullopt marks the field that is not being edited; an empty string is a real value and is passed
// on.
QCoro::Task<void> FavoriteDetailState::saveTitle(QString title) { return update(std::nullopt, std::move(title)); }

QCoro::Task<void> FavoriteDetailState::saveTags(QString tags) { return update(std::move(tags), std::nullopt); }

QCoro::Task<bool> FavoriteDetailState::remove()
{
    if (!item_)
        co_return false;
    QPointer<FavoriteDetailState> self(this);
    try {
        co_await args_.client->favoriteDelete(args_.session.token, args_.favoriteId);
        // False if this object went away during the request, even though the delete succeeded:
        // there is no page left to close.
        co_return bool(self);
    } catch (const std::exception &failure) {
        if (self)
            Q_EMIT snack(redact(failureText(failure)));
    }
    co_return false;
}

QCoro::Task<void> FavoriteDetailState::openLink()
{
    if (!item_)
        co_return;
    const QString url = item_->url.value_or(QString()).trimmed();
    if (url.isEmpty())
        co_return;
    // A favourite made elsewhere may carry any scheme (file:, javascript:, …): the browser only
    // ever gets web addresses.
    if (!externalUrlAllowed(QUrl(url, QUrl::StrictMode))) {
        Q_EMIT snack(QStringLiteral("只能在浏览器打开 http 或 https 链接"));
        co_return;
    }
    QPointer<FavoriteDetailState> self(this);
    // A local owner keeps the opener alive across the wait, since args_ is destroyed together with
    // this object.
    std::shared_ptr<UrlOpener> opener = args_.opener;
    try {
        co_await openExternalUrl(*opener, url);
    } catch (const std::exception &failure) {
        if (self)
            Q_EMIT snack(redact(failureText(failure)));
    }
}

QCoro::Task<void> FavoriteDetailState::forward(QPointer<QWidget> context)
{
    // Also refuses a second forward while one is running, and guarantees that item_ can be
    // dereferenced below.
    if (!canForward())
        co_return;
    QPointer<FavoriteDetailState> self(this);
    forwarding_ = true;
    Q_EMIT changed();
    try {
        // A false result shows no message; the page just becomes ready to forward again.
        const bool sent = co_await forwardFavoriteItem(context, args_.pickTarget, args_.client, *item_, args_.session,
                                                       args_.forward);
        if (self && sent)
            Q_EMIT snack(QStringLiteral("已转发"));
    } catch (const std::exception &failure) {
        if (self)
            Q_EMIT snack(presentError(failure));
    }
    if (!self)
        co_return;
    // Reached after success, a false result or a reported failure alike, so canForward() can
    // become true again.
    forwarding_ = false;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_favorite_detail_state.cpp"
