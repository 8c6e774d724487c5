#pragma once

#include "media/media_limits.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

namespace orvane::media {

class ChatFileCache;

// No sticker is larger than a compressed image: the stickers page stores PNGs of at most
// 512 pixels a side, and a send refuses anything past this limit anyway.
inline constexpr qint64 kStickerPictureMaxBytes = kCompressedImageMaxBytes;

inline const QString kStickerUrlInvalidText = QStringLiteral("表情地址无效");
inline const QString kStickerDownloadFailedText = QStringLiteral("表情下载失败");

// Whether a sticker's address may be fetched: http or https with a host. Anything else
// ("file:", "data:", a relative or empty address) is never opened.
bool stickerUrlFetchable(const QString &url);

// The sticker pictures of the run: the emoji panel's custom page, the stickers page and
// sticker sends all ask here. The IM file host serves its files only to a request carrying
// the IM transfer token, so a picture is landed through the run's chat-file cache (the IM
// SDK's storage download, then plain HTTP for other hosts), read back within
// kStickerPictureMaxBytes and decoded within the bounded picture reader's limits. The file
// cache must outlive every call.
class StickerPictureSource
{
public:
    explicit StickerPictureSource(ChatFileCache &files);

    // The picture's bytes. Fails with a StateError: kStickerUrlInvalidText when the address
    // may not be fetched (nothing is asked then), kStickerDownloadFailedText when it cannot be
    // landed, is empty or passes the limit.
    QCoro::Task<QByteArray> bytes(QString url);
    // The picture decoded in a worker to fit `box` (never up); a null image when it cannot be
    // had or is not a picture within the bounds.
    QCoro::Task<QImage> picture(QString url, QSize box);

private:
    ChatFileCache *files_;
};

} // namespace orvane::media
