#pragma once

#include "imsdk/nim_storage_service.h"

#include <map>
#include <memory>

namespace orvane {

class ClientCore;
struct LinkUpload;

// Uploads and downloads go through the client's link to the service's file storage; a
// running upload reports its progress by task id and can be cancelled.
class ClientStorageService : public NimStorageService
{
    Q_OBJECT
public:
    explicit ClientStorageService(ClientCore &client);

    QCoro::Task<NimResult<NimUploadFileTask>> createUploadFileTask(NimUploadFileParams params) override;
    QCoro::Task<NimResult<QString>> uploadFile(NimUploadFileTask task) override;
    QCoro::Task<NimStatus> cancelUploadFileTask(NimUploadFileTask task) override;
    QCoro::Task<NimResult<QString>> imageThumbUrl(NimAttachment attachment, NimSize thumbSize) override;
    QCoro::Task<NimResult<QString>> downloadFile(QString url, QString filePath) override;
    bool isOwnUrl(const QString &url) const override;

private:
    struct Task
    {
        NimUploadFileParams params;
        std::shared_ptr<LinkUpload> control; // while it runs
    };

    ClientCore &client_;
    std::map<QString, Task> tasks_;
    quint64 nextTask_ = 1;
};

} // namespace orvane
