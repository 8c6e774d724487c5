#pragma once

#include "imsdk/nim_storage_service.h"

#include <chrono>
#include <map>

namespace orvane {

class StandInClient;

// Uploads move in four steps of kUploadStep on the injected timers, with a progress event
// (25, 50, 75, 100) after each, so a running upload can be watched and cancelled.
class StandInStorageService : public NimStorageService
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kUploadStep{20};

    explicit StandInStorageService(StandInClient &client);

    QCoro::Task<NimResult<NimUploadFileTask>> createUploadFileTask(NimUploadFileParams params) override;
    QCoro::Task<NimResult<QString>> uploadFile(NimUploadFileTask task) override;
    QCoro::Task<NimStatus> cancelUploadFileTask(NimUploadFileTask task) override;
    QCoro::Task<NimResult<QString>> imageThumbUrl(NimAttachment attachment, NimSize thumbSize) override;
    QCoro::Task<NimResult<QString>> downloadFile(QString url, QString filePath) override;

private:
    struct Task
    {
        NimUploadFileParams params;
        bool running = false;
        bool cancelled = false;
    };

    StandInClient &client_;
    std::map<QString, Task> tasks_;
    quint64 nextTask_ = 1;
};

} // namespace orvane
