#pragma once

#include "media/host_channel.h"
#include "media/pictures_folder/pictures_folder.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

namespace orvane {

class FileDialogPort;

// The open dialog's name filter for an accept text (MIME types and extensions separated by
// commas, "image/png,.pdf"; "video/*" names every video type): every extension named, and
// those of every MIME type named, under "图片" when the text asks for images, else "文件".
// Empty when nothing usable is named.
QString fileDialogFilterForAccept(const std::optional<QString> &accept);

namespace media {

// Where library thumbnails are decoded: at most two threads, and always one core left to the UI
// thread, so a grid page asking for 24 thumbnails at once does not hold up its scrolling.
QThreadPool &photoThumbnailPool();

// The desktop side of "ovix/photo":
// - "pickPhoto", "pickFile", "pickVideo": the open dialog, filtered from `accept`; the reply is
//   always the path form ({name, path, size, mime}), null when cancelled.
// - "listRecentPhotos", "loadPhotoThumbnail", "loadPhotoBytes": the Pictures folder as the
//   library (see listPictures); ids are keys of the latest listing.
// - "checkPhotoPermission", "requestPhotoPermission": "granted" while the folder is readable.
// - "encodeAvatarFromId", "encodeStickerFromId": the avatar pair and the PNG sticker of a
//   library photo; null when it does not decode.
// - "saveImageToAlbum": a new file in the Pictures folder; the saved name, or a native error
//   "failed".
// Every other method ("appFilesDir", "compressChatImage", "openAppSettings", …) answers
// missing, so the callers' fallbacks run. Decoding and disk work run on workers. The channel
// must outlive the calls made on it.
class DesktopPhotoChannel final : public HostChannel
{
public:
    // No dialogs: the pickers answer missing. An empty folder: the user's Pictures folder,
    // looked up at each call.
    explicit DesktopPhotoChannel(std::shared_ptr<FileDialogPort> dialogs = {}, QString folder = {});
    ~DesktopPhotoChannel() override;

    QString name() const override;
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;

    // The entry point hands in the program's dialogs once they can be made (they need the
    // widgets, which this library does not link).
    void setFileDialogs(std::shared_ptr<FileDialogPort> dialogs);

private:
    QString folder() const;
    QCoro::Task<QVariant> pick(QString method, QVariantMap arguments);
    QCoro::Task<QVariant> listRecent(QVariantMap arguments);
    QCoro::Task<QVariant> thumbnail(QVariantMap arguments);
    QCoro::Task<QVariant> original(QVariantMap arguments);
    QCoro::Task<QVariant> encode(QString method, QVariantMap arguments);
    QCoro::Task<QVariant> saveToAlbum(QVariantMap arguments);
    // The path of a listed id; fails with a native error "not_found" for any other id.
    QString pathOf(const QVariantMap &arguments) const;

    std::shared_ptr<FileDialogPort> dialogs_;
    QString folder_;
    QList<PictureEntry> listing_;
    QHash<QString, QString> paths_; // id → path of the latest listing
};

} // namespace media
} // namespace orvane
