#pragma once

#include "media/pictures/avatar_tiers.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

namespace media {
class HostChannel;
}

// One photo of the device library, known by the library's own key.
struct PhotoAsset
{
    QString id;
    bool operator==(const PhotoAsset &) const = default;
};

// The full-size file of a library photo.
struct PickedOriginal
{
    QByteArray bytes;
    std::optional<QString> name;
    bool operator==(const PickedOriginal &) const = default;
};

enum class PhotoPermission { Granted, Undetermined, Denied };

inline constexpr int kPhotoPageSize = 24;
inline constexpr int kPhotoThumbnailEdge = 256;

// The device photo library as the photo grid uses it. Failures of the native side (missing
// implementation, native errors) reach the caller unchanged.
class PhotoLibrary
{
public:
    virtual ~PhotoLibrary() = default;
    // The page of 24 recent photos starting at `offset` (the photos loaded so far).
    virtual QCoro::Task<QList<PhotoAsset>> listRecent(int offset) = 0;
    // A 256 pixel thumbnail; none when the photo gives none.
    virtual QCoro::Task<std::optional<QByteArray>> loadThumbnail(QString id) = 0;
    virtual QCoro::Task<std::optional<PickedOriginal>> loadOriginal(QString id) = 0;
    virtual QCoro::Task<PhotoPermission> checkPermission() = 0;
    virtual QCoro::Task<PhotoPermission> requestPermission() = 0;
    virtual QCoro::Task<void> openAppSettings() = 0;
};

// The library over the "ovix/photo" channel; one per process, made by the entry point. The
// channel outlives it.
class IoPhotoLibrary final : public PhotoLibrary
{
public:
    explicit IoPhotoLibrary(media::HostChannel &photo) : photo_(photo) {}

    QCoro::Task<QList<PhotoAsset>> listRecent(int offset) override;
    QCoro::Task<std::optional<QByteArray>> loadThumbnail(QString id) override;
    QCoro::Task<std::optional<PickedOriginal>> loadOriginal(QString id) override;
    QCoro::Task<PhotoPermission> checkPermission() override;
    QCoro::Task<PhotoPermission> requestPermission() override;
    QCoro::Task<void> openAppSettings() override;

private:
    media::HostChannel &photo_;
};

// The channel replies of the library, read as the grid relies on them.
QList<PhotoAsset> photoAssetsFromChannel(const QVariant &reply);
std::optional<PickedOriginal> pickedOriginalFromChannel(const QVariant &reply);
PhotoPermission photoPermissionFromChannel(const QVariant &reply);

// The native encoder's avatar pair and sticker for a library photo; none when it gives none.
QCoro::Task<std::optional<AvatarTiers>> encodeAvatarFromId(media::HostChannel &photo, QString id);
QCoro::Task<std::optional<StickerEncoded>> encodeStickerFromId(media::HostChannel &photo, QString id);

// Opens the photo grid as a single-photo picker with the given confirm label; the chosen
// photo's id, none when it closed without one.
using PhotoGridPick = std::function<QCoro::Task<std::optional<QString>>(QString confirmLabel)>;

inline const QString kPhotoGridSendLabel = QStringLiteral("发送");

// A new avatar from a library photo: the grid picks one ("发送"), the encoder makes the pair.
// None when no photo was chosen.
QCoro::Task<std::optional<AvatarTiers>> pickAndEncodeAvatar(PhotoGridPick openGrid, media::HostChannel &photo);

} // namespace orvane
