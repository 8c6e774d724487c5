#pragma once

#include "imsdk/nim_attachment.h"
#include "imsdk/nim_result.h"
#include "imsdk/nim_storage_records.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace orvane {

// The IM service's file storage.
class NimStorageService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimStorageService() override;

    virtual QCoro::Task<NimResult<NimUploadFileTask>> createUploadFileTask(NimUploadFileParams params) = 0;
    // Answers the storage URL; a cancelled task answers 499.
    virtual QCoro::Task<NimResult<QString>> uploadFile(NimUploadFileTask task) = 0;
    virtual QCoro::Task<NimStatus> cancelUploadFileTask(NimUploadFileTask task) = 0;
    virtual QCoro::Task<NimResult<QString>> imageThumbUrl(NimAttachment attachment, NimSize thumbSize) = 0;
    // Answers the path written.
    virtual QCoro::Task<NimResult<QString>> downloadFile(QString url, QString filePath) = 0;
    // Whether the address is one this storage hands out (a stored file or its thumbnail): such
    // an address is fetched only through downloadFile, which adds the session's transfer token.
    virtual bool isOwnUrl(const QString &url) const = 0;

Q_SIGNALS:
    void uploadProgress(const QString &taskId, int progress);       // 0..100
    void downloadProgress(const QString &url, int percentage);     // 0..100
};

} // namespace orvane
