/*
 * Moves files between disk and the service's in-memory file store. An upload takes two calls:
 * createUploadFileTask() registers a task in tasks_, and uploadFile() runs it by id through timed
 * steps before storing the bytes. cancelUploadFileTask() shares that map and only sets a flag on a
 * running task, which the upload sees when it next wakes. Downloads and thumbnail links need no
 * task and finish in a single pass.
 */
#include "imsdk_standin/standin_storage_service.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/service_files.h"
#include "imsdk_standin/standin_client.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

StandInStorageService::StandInStorageService(StandInClient &client) : client_(client) {}

QCoro::Task<NimResult<NimUploadFileTask>> StandInStorageService::createUploadFileTask(NimUploadFileParams params)
{
    using Answer = NimResult<NimUploadFileTask>;
    const StandInCall call = co_await client_.enter(NimOp::CreateUploadFileTask, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimUploadFileTask>();
    if (params.filePath.isEmpty())
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("file path is empty"));
    // isFile() is false for a directory as well as for a missing path, so both end as not found.
    if (!QFileInfo(params.filePath).isFile())
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("file not found"));
    NimUploadFileTask task;
    // Ids count up within this service object: upload-1, then upload-2. They are not reused, so a
    // finished task's id cannot come to mean a later one.
    task.taskId = QStringLiteral("upload-%1").arg(nextTask_++);
    task.params = params;
    tasks_[task.taskId] = Task{params};
    co_return call.finish(Answer::success(task));
}

QCoro::Task<NimResult<QString>> StandInStorageService::uploadFile(NimUploadFileTask task)
{
    using Answer = NimResult<QString>;
    const StandInCall call = co_await client_.enter(NimOp::UploadFile, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QString>();
    auto known = tasks_.find(task.taskId);
    if (known == tasks_.end())
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("upload task not found"));
    // One task cannot run twice at a time, since both runs would share the same flags and erase
    // the same entry.
    if (known->second.running)
        co_return Answer::failure(nimcode::kAlreadyExists, QStringLiteral("upload already running"));
    known->second.running = true;
    // The parameters are copied because the map entry is erased before the file is read.
    const NimUploadFileParams params = known->second.params;
    // Noted before the first wait, so that a sign-out or a new sign-in during the upload can be
    // recognised.
    const quint64 serial = client_.sessionSerial();
    for (int step = 1; step <= 4; ++step) {
        co_await client_.turns().after(kUploadStep);
        // Looked up again after every wait, because other calls may have changed the map meanwhile
        // and the earlier iterator cannot be relied on.
        auto current = tasks_.find(task.taskId);
        if (current == tasks_.end() || current->second.cancelled) {
            // Erasing by key is harmless if the entry has already gone.
            tasks_.erase(task.taskId);
            co_return Answer::failure(nimcode::kCancelled, QStringLiteral("upload cancelled"));
        }
        if (client_.sessionSerial() != serial) {
            tasks_.erase(task.taskId);
            co_return Answer::failure(nimcode::kNotLoggedIn, nimcode::notLoggedInText());
        }
        // Progress is sent only after the cancel and session checks. A cancel during the third
        // wait therefore leaves 25 and 50 as the only values sent, followed by kCancelled.
        Q_EMIT uploadProgress(task.taskId, step * 25);
    }
    // The task is finished whatever happens next: if the file can no longer be opened, another try
    // needs a new task.
    tasks_.erase(task.taskId);
    QFile file(params.filePath);
    if (!file.open(QIODevice::ReadOnly))
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("file not found"));
    const QString url = client_.service().files().store(file.readAll(), QFileInfo(params.filePath).fileName(),
                                                        params.sceneName.value_or(nimDefaultScene()));
    co_return call.finish(Answer::success(url));
}

QCoro::Task<NimStatus> StandInStorageService::cancelUploadFileTask(NimUploadFileTask task)
{
    const StandInCall call = co_await client_.enter(NimOp::CancelUploadFileTask, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    auto known = tasks_.find(task.taskId);
    if (known == tasks_.end())
        co_return NimStatus::failure(nimcode::kNotFound, QStringLiteral("upload task not found"));
    known->second.cancelled = true;
    // A waiting task has no coroutine to clean up after it, so it is removed here. A running one
    // must keep its entry, as uploadFile() reads the flag from it and then erases it.
    if (!known->second.running)
        tasks_.erase(known);
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<QString>> StandInStorageService::imageThumbUrl(NimAttachment attachment, NimSize thumbSize)
{
    using Answer = NimResult<QString>;
    const StandInCall call = co_await client_.enter(NimOp::ImageThumbUrl, StandInGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<QString>();
    // An attachment without a URL is looked up as an empty string, and a lookup without a result
    // is reported as a bad parameter.
    const auto thumb = client_.service().files().thumbnailUrl(attachment.url.value_or(QString()), thumbSize);
    if (!thumb)
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("not an image of this storage"));
    co_return call.finish(Answer::success(*thumb));
}

QCoro::Task<NimResult<QString>> StandInStorageService::downloadFile(QString url, QString filePath)
{
    using Answer = NimResult<QString>;
    const StandInCall call = co_await client_.enter(NimOp::DownloadFile, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QString>();
    const ServiceFiles::File *file = client_.service().files().find(url);
    if (!file)
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("file not found"));
    QSaveFile out(filePath);
    // QSaveFile writes to a temporary file and replaces the target only on commit(). The
    // conditions run left to right, so a failed open or a short write never reaches commit() and
    // an existing file at that path stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(file->bytes) != file->bytes.size() || !out.commit())
        co_return Answer::failure(nimcode::kServerError, QStringLiteral("cannot write the file"));
    Q_EMIT downloadProgress(url, 100);
    co_return call.finish(Answer::success(filePath));
}

} // namespace orvane
