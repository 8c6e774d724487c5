#pragma once

#include "core/transport/public_download.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

class NimStorageService;

// Whether the signed-in IM SDK's storage handed out this address; false without a storage.
bool favouriteStorageOwns(const QPointer<NimStorageService> &storage, const QString &url);

// The bytes of a file the IM storage handed out, fetched through its download, which adds the
// session's transfer token (a public download of that address would be refused). Fails with
// NimSdkException carrying the storage's code, and with StateError when the file passes
// `maxBytes` or cannot be read back. The storage must be there when this starts.
QCoro::Task<QByteArray> readFavouriteStorageBytes(QPointer<NimStorageService> storage, QString url, qint64 maxBytes);

// The bytes of a favourite's media: through the IM storage when the address is its own (it
// never goes out as a public download), else a public download when `allowed` admits it; none
// when neither may fetch it. Failures of either download reach the caller.
QCoro::Task<std::optional<QByteArray>> readFavouriteMediaBytes(QPointer<NimStorageService> storage, QString url,
                                                               std::function<bool(const QString &)> allowed,
                                                               PublicDownloadOptions download);

} // namespace orvane
