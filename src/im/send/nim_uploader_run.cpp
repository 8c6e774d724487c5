/*
 * Hashes files or buffers, sends a file to the IM storage service through the SDK and finds a
 * thumbnail address for the result. An upload makes two SDK calls: one creates a task, the next
 * transfers the file, and between them a registration enters the task in the shared table and
 * subscribes to its progress. An await may resume after the SDK has closed, so the upload checks
 * the SDK's lifetime before using it again. A failed storage call leaves as StateError, while a
 * failed file hash is reported inside the digest and a failed thumbnail lookup falls back to a
 * computed address.
 */
#include "im/send/nim_uploader_run.h"

#include "core/transport/errors.h"
#include "core/base/md5.h"
#include "im/send/message_ops_resolve.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace orvane {

namespace {

// Runs in the worker thread. An exception is turned into text with md5 left unset, so the future
// carries a digest in either case.
NimUploadDigest nimUploadRunHashFile(const QString &path, bool chunked)
{
    NimUploadDigest digest;
    try {
        digest.md5 = chunked ? md5HexOfFileChunked(path) : md5HexOfFile(path);
    } catch (const std::exception &e) {
        digest.failure = failureText(e);
    } catch (...) {
        digest.failure = QStringLiteral("md5 failed");
    }
    return digest;
}

QString nimUploadRunFailure(const QString &operation, int code, const std::optional<QString> &desc)
{
    return operation + QStringLiteral(" 失败 code=") + QString::number(code) + QLatin1Char(' ')
           + desc.value_or(QString());
}

} // namespace

// Hashes on the calling thread and wraps the result in a finished future, so callers can await it
// just like the worker's.
QFuture<NimUploadDigest> nimUploadDigestNow(const QByteArray &bytes)
{
    NimUploadDigest digest;
    digest.md5 = md5Hex(bytes);
    return QtFuture::makeReadyFuture(digest);
}

QFuture<NimUploadDigest> nimUploadDigestOfFile(const QString &path, bool chunked)
{
    return QtConcurrent::run(&nimUploadRunHashFile, path, chunked);
}

double nimUploadFraction(int progress)
{
    // 1 stays 1.0, 2 becomes 0.02 and 45 becomes 0.45; the clamp turns 150 into 1.0 and -3 into
    // 0.0.
    const double fraction = progress > 1 ? progress / 100.0 : double(progress);
    return std::clamp(fraction, 0.0, 1.0);
}

void NimUploadRegistration::hold(const QString &key, const NimUploadFileTask &task, NimUploadProgress onProgress)
{
    // The fields have room for one upload, so whatever this object held before goes first.
    release();
    key_ = key;
    taskId_ = task.taskId;
    // This may replace the entry of another upload under the same key; that upload's release()
    // then finds a different task id and leaves this one in place.
    state_->tasks[key] = task;
    const QString taskId = task.taskId;
    // Every running upload hears the one event stream; it keeps the events of its own task
    // and those that name none.
    progress_ = QObject::connect(&state_->sdk->storageService(), &NimStorageService::uploadProgress,
                                 [taskId, onProgress](const QString &eventTaskId, int progress) {
                                     if (!eventTaskId.isEmpty() && !taskId.isEmpty() && eventTaskId != taskId)
                                         return;
                                     if (onProgress)
                                         onProgress(nimUploadFraction(progress));
                                 });
}

void NimUploadRegistration::release()
{
    if (progress_)
        QObject::disconnect(progress_);
    // Connection and key are reset once used, so a repeated call, such as the destructor's after
    // an explicit release, does nothing.
    progress_ = {};
    if (key_) {
        auto entry = state_->tasks.find(*key_);
        if (entry != state_->tasks.end() && entry->second.taskId == taskId_)
            state_->tasks.erase(entry);
        key_.reset();
    }
}

// The registration is a plain pointer used after the first await, so its owner must keep it alive
// until then.
QCoro::Task<QString> nimUploadToStorage(std::shared_ptr<IoNimUploader::State> state, QString filePath, QString key,
                                        NimUploadProgress onProgress, NimUploadRegistration *registration)
{
    ensureNimSdkLive(state->sdkLife);
    NimStorageService &storage = state->sdk->storageService();
    NimUploadFileParams params;
    params.filePath = filePath;
    params.sceneName = nimDefaultScene();
    const NimResult<NimUploadFileTask> created = co_await storage.createUploadFileTask(params);
    if (!created.ok() || !created.data)
        throw StateError(nimUploadRunFailure(QStringLiteral("createUploadFileTask"), created.code, created.desc));
    const NimUploadFileTask task = *created.data;
    ensureNimSdkLive(state->sdkLife);
    // Must come before uploadFile, or early progress events would find no listener.
    registration->hold(key, task, onProgress);

    // Nothing below touches the SDK again, so no lifetime check follows this await.
    const NimResult<QString> uploaded = co_await storage.uploadFile(task);
    if (!uploaded.ok())
        throw StateError(nimUploadRunFailure(QStringLiteral("uploadFile"), uploaded.code, uploaded.desc));
    const QString url = uploaded.data.value_or(QString());
    if (url.trimmed().isEmpty())
        throw StateError(QStringLiteral("上传未返回 url"));
    co_return url;
}

QCoro::Task<QString> nimUploadThumbUrl(NimSdk *sdk, NimUploadMeta meta)
{
    NimAttachment image;
    image.kind = NimAttachmentKind::Image;
    image.url = meta.url;
    image.name = meta.name;
    image.ext = meta.ext;
    image.size = meta.size;
    image.md5 = meta.md5;
    image.width = meta.width;
    image.height = meta.height;
    try {
        const NimResult<QString> thumb = co_await sdk->storageService().imageThumbUrl(image, NimSize{480, 480});
        if (thumb.ok() && thumb.data && !thumb.data->isEmpty())
            co_return QString(*thumb.data);
    } catch (...) {
        // The computed address serves as well.
    }
    co_return fallbackThumbUrl(meta.url);
}

} // namespace orvane
