/*
 * Gives the photo grid and the avatar and sticker flows a typed view of the photo channel. Each
 * call invokes one channel method, waits for its QVariant reply and passes it through a converter
 * that checks the types before using a value. A malformed reply therefore becomes an empty list,
 * nullopt or a denied permission, while an exception from the channel passes through to the
 * caller.
 */
#include "media/pictures_folder/photo_library.h"

#include "media/host_channel.h"

#include <QVariantList>
#include <QVariantMap>

namespace orvane {
namespace {

QVariantMap idArguments(const QString &id)
{
    return {{QStringLiteral("id"), id}};
}

} // namespace

// Bad entries are skipped one by one instead of failing the page: a list of {id: "a"}, {id: ""}
// and 7 gives the single asset "a". A reply that is not a list gives no assets.
QList<PhotoAsset> photoAssetsFromChannel(const QVariant &reply)
{
    QList<PhotoAsset> assets;
    if (reply.typeId() != QMetaType::QVariantList)
        return assets;
    for (const QVariant &entry : reply.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariant id = entry.toMap().value(QStringLiteral("id"));
        if (id.typeId() == QMetaType::QString && !id.toString().isEmpty())
            assets.append(PhotoAsset{id.toString()});
    }
    return assets;
}

// Accepts two shapes: a map with "bytes" and an optional "name", as DesktopPhotoChannel sends, or
// bare bytes, which carry no name. Empty bytes count as no picture in both.
std::optional<PickedOriginal> pickedOriginalFromChannel(const QVariant &reply)
{
    if (reply.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = reply.toMap();
        const std::optional<QByteArray> bytes = media::channelBytes(map.value(QStringLiteral("bytes")));
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        PickedOriginal original{*bytes, std::nullopt};
        const QVariant name = map.value(QStringLiteral("name"));
        // A blank or non-text name only leaves the name unset; the picture itself is still
        // returned.
        if (name.typeId() == QMetaType::QString && !name.toString().trimmed().isEmpty())
            original.name = name.toString().trimmed();
        return original;
    }
    if (reply.typeId() == QMetaType::QByteArray && !reply.toByteArray().isEmpty())
        return PickedOriginal{reply.toByteArray(), std::nullopt};
    return std::nullopt;
}

// Falls to Denied for whatever is not recognised, a null reply included, so access is never
// assumed from an unclear answer.
PhotoPermission photoPermissionFromChannel(const QVariant &reply)
{
    if (reply.typeId() == QMetaType::QString) {
        if (reply.toString() == QLatin1String("granted"))
            return PhotoPermission::Granted;
        if (reply.toString() == QLatin1String("undetermined"))
            return PhotoPermission::Undetermined;
    }
    return PhotoPermission::Denied;
}

// On DesktopPhotoChannel offset 0 lists the folder afresh and later offsets continue that listing,
// so a refresh has to start again at 0. Ids kept from before may then no longer resolve.
QCoro::Task<QList<PhotoAsset>> IoPhotoLibrary::listRecent(int offset)
{
    auto listing = photo_.invoke(QStringLiteral("listRecentPhotos"),
                                 {{QStringLiteral("offset"), offset}, {QStringLiteral("limit"), kPhotoPageSize}});
    const QVariant reply = co_await std::move(listing);
    co_return photoAssetsFromChannel(reply);
}

QCoro::Task<std::optional<QByteArray>> IoPhotoLibrary::loadThumbnail(QString id)
{
    auto loading = photo_.invoke(QStringLiteral("loadPhotoThumbnail"),
                                 {{QStringLiteral("id"), id}, {QStringLiteral("size"), kPhotoThumbnailEdge}});
    const QVariant reply = co_await std::move(loading);
    co_return media::channelBytes(reply);
}

QCoro::Task<std::optional<PickedOriginal>> IoPhotoLibrary::loadOriginal(QString id)
{
    auto loading = photo_.invoke(QStringLiteral("loadPhotoBytes"), idArguments(id));
    const QVariant reply = co_await std::move(loading);
    co_return pickedOriginalFromChannel(reply);
}

QCoro::Task<PhotoPermission> IoPhotoLibrary::checkPermission()
{
    auto asking = photo_.invoke(QStringLiteral("checkPhotoPermission"), {});
    const QVariant reply = co_await std::move(asking);
    co_return photoPermissionFromChannel(reply);
}

QCoro::Task<PhotoPermission> IoPhotoLibrary::requestPermission()
{
    auto asking = photo_.invoke(QStringLiteral("requestPhotoPermission"), {});
    const QVariant reply = co_await std::move(asking);
    co_return photoPermissionFromChannel(reply);
}

// DesktopPhotoChannel throws HostChannelMissing for this method; the exception leaves through the
// wait below, so the caller has to handle it.
QCoro::Task<void> IoPhotoLibrary::openAppSettings()
{
    auto opening = photo_.invoke(QStringLiteral("openAppSettings"), {});
    co_await std::move(opening);
}

// The channel is held by reference across the wait, so it must outlive the returned task. With
// DesktopPhotoChannel the id has to come from its latest listing.
QCoro::Task<std::optional<AvatarTiers>> encodeAvatarFromId(media::HostChannel &photo, QString id)
{
    auto encoding = photo.invoke(QStringLiteral("encodeAvatarFromId"), idArguments(id));
    const QVariant reply = co_await std::move(encoding);
    co_return avatarTiersFromChannel(reply);
}

QCoro::Task<std::optional<StickerEncoded>> encodeStickerFromId(media::HostChannel &photo, QString id)
{
    auto encoding = photo.invoke(QStringLiteral("encodeStickerFromId"), idArguments(id));
    const QVariant reply = co_await std::move(encoding);
    co_return stickerEncodedFromChannel(reply);
}

// Opens the grid, waits for one id and encodes that photo. No grid, a grid closed without a choice
// and a photo that gives no avatar all end in nullopt, so the caller cannot tell them apart.
QCoro::Task<std::optional<AvatarTiers>> pickAndEncodeAvatar(PhotoGridPick openGrid, media::HostChannel &photo)
{
    if (!openGrid)
        co_return std::nullopt;
    auto picking = openGrid(kPhotoGridSendLabel);
    const std::optional<QString> id = co_await std::move(picking);
    if (!id || id->isEmpty())
        co_return std::nullopt;
    co_return co_await encodeAvatarFromId(photo, *id);
}

} // namespace orvane
