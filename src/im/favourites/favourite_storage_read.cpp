#include "im/favourites/favourite_storage_read.h"

#include "core/base/private_temp.h"
#include "core/transport/errors.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_storage_service.h"

#include <QFile>
#include <QTemporaryFile>

namespace orvane {

bool favouriteStorageOwns(const QPointer<NimStorageService> &storage, const QString &url)
{
    return storage && storage->isOwnUrl(url);
}

QCoro::Task<QByteArray> readFavouriteStorageBytes(QPointer<NimStorageService> storage, QString url, qint64 maxBytes)
{
    if (!storage)
        throw StateError(QStringLiteral("IM 服务未连接"));
    // The storage writes the file whole over the reserved name; the reserved name is removed
    // when this ends, whatever the answer.
    QTemporaryFile reserved(privateTempDir() + QStringLiteral("/favourite-XXXXXXXXXXXX"));
    if (!reserved.open())
        throw StateError(QStringLiteral("临时文件写入失败"));
    reserved.close();
    const QString path = reserved.fileName();
    // The storage's own transfers are bounded in time (connect and answer limits), so its
    // answer always ends this.
    const NimResult<QString> written = co_await storage->downloadFile(url, path);
    if (!written.ok())
        throw NimSdkException(written.code, written.desc.value_or(QString()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("读取文件失败"));
    if (file.size() > maxBytes)
        throw StateError(QStringLiteral("文件过大"));
    co_return file.readAll();
}

QCoro::Task<std::optional<QByteArray>> readFavouriteMediaBytes(QPointer<NimStorageService> storage, QString url,
                                                               std::function<bool(const QString &)> allowed,
                                                               PublicDownloadOptions download)
{
    if (favouriteStorageOwns(storage, url))
        co_return co_await readFavouriteStorageBytes(storage, url, download.maxBytes);
    if (!allowed || !allowed(url))
        co_return std::nullopt;
    co_return co_await readPublicBytes(url, download);
}

} // namespace orvane
