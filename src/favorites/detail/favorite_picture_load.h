#pragma once

#include "core/transport/public_download.h"
#include "im/favourites/favourite_forward_media.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>

namespace orvane {

class NimStorageService;

// Pictures larger than this are decoded off the UI thread.
inline constexpr qint64 kFavoritePictureInlineDecodeBytes = 1048576;

struct FavoritePictureOptions
{
    // Which absolute addresses may be fetched at all; chatMediaUrlAllowed when empty. Tests hand
    // in one that admits their loopback server.
    ChatMediaUrlCheck allowed;
    // The time limit, the cap and the redirect rule of the download itself.
    PublicDownloadOptions download;
    // The signed-in IM SDK's storage: the addresses it hands out are fetched through it. None
    // leaves only the allow rule.
    QPointer<NimStorageService> storage;
};

// The picture at an absolute address: through the IM storage when the address is its own,
// else bounded as every public download is. Fails with the download's failure (NimSdkException
// for the storage's), with StateError for an address the allow rule refuses, and with
// FormatException for bytes that are no picture.
QCoro::Task<QImage> loadFavoritePicture(QString url, FavoritePictureOptions options);

} // namespace orvane
