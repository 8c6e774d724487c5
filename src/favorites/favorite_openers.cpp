/*
 * Builds the two callbacks that open the create and detail pages. Each captures its own copy of
 * the screens, so the callbacks don't depend on the caller's argument staying alive. The detail
 * callback also carries the target picker and the storage, which it hands to both the picture and
 * the forward options.
 */
#include "favorites/favorite_openers.h"

#include "favorites/create/favorite_create_page.h"
#include "favorites/detail/favorite_detail_page.h"
#include "favorites/detail/favorite_forward_item.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"

namespace orvane {
namespace {

QCoro::Task<bool> pushFavoriteCreate(FriendScreens screens, QWidget *from)
{
    FavoriteCreatePorts ports;
    ports.client = screens.client;
    ports.session = screens.session;
    auto *page = new FavoriteCreatePage(std::move(ports), screens.theme);
    const QVariant result = co_await pushFriendPage(screens, from, page, QStringLiteral("favoriteCreate"));
    // Only a boolean true counts as saved; an empty result or one of another type reads as false.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace

FavoriteOpeners favoriteOpeners(FriendScreens screens, NimSdk *sdk, QPointer<NimStorageService> storage)
{
    FavoriteOpeners openers;
    openers.openCreate = [screens](QWidget *from) { return pushFavoriteCreate(screens, from); };
    const FavoriteTargetPick pick = favoriteTargetPicker(screens, sdk);
    // A favourite of a chat's picture keeps the IM storage's address, which only the SDK fetches.
    if (!storage && sdk)
        storage = &sdk->storageService();
    openers.openDetail = [screens, pick, storage](QWidget *from, FavoriteItem item) {
        FavoriteDetailArgs args;
        args.picture.storage = storage;
        args.forward.storage = storage;
        args.client = screens.client;
        args.session = screens.session;
        // The id is read before the item is moved away on the next line.
        args.favoriteId = item.id;
        args.initialItem = std::move(item);
        args.pickTarget = pick;
        return openFavoriteDetail(screens, from, std::move(args));
    };
    return openers;
}

} // namespace orvane
