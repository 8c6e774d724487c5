#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace orvane {

class NimStorageService;

// Whether the signed-in IM SDK's storage handed out this address; false without a storage.
bool favouriteStorageOwns(const QPointer<NimStorageService> &storage, const QString &url);

// The bytes of a file the IM storage handed out, fetched through its download, which adds the
// session's transfer token (a public download of that address would be refused). Fails with
// NimSdkException carrying the storage's code, and with StateError when the file passes
// `maxBytes` or cannot be read back. The storage must be there when this starts.
QCoro::Task<QByteArray> readFavouriteStorageBytes(QPointer<NimStorageService> storage, QString url, qint64 maxBytes);

} // namespace orvane
