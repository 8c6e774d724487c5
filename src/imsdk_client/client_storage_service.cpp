/*
 * Moves files between the disk and the service. An upload takes two steps: createUploadFileTask()
 * records the parameters under a new id, then uploadFile() runs that task and removes it. The
 * tasks_ map joins them with cancelUploadFileTask(), which reaches a running upload through the
 * control object stored in its entry. Downloads and thumbnail URLs are single calls that keep no
 * state here.
 */
#include "imsdk_client/client_storage_service.h"

#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"
#include "imsdk_client/service_link.h"

#include <QPointer>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

ClientStorageService::ClientStorageService(ClientCore &client) : client_(client) {}

QCoro::Task<NimResult<NimUploadFileTask>> ClientStorageService::createUploadFileTask(NimUploadFileParams params)
{
    using Answer = NimResult<NimUploadFileTask>;
    const ClientCall call = co_await client_.enter(NimOp::CreateUploadFileTask, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<NimUploadFileTask>();
    if (params.filePath.isEmpty())
        co_return Answer::failure(nimcode::kParameterInvalid, QStringLiteral("file path is empty"));
    // A missing path and a directory both fail here. The file can still vanish before the upload,
    // so uploadFile() checks again when it opens it.
    if (!QFileInfo(params.filePath).isFile())
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("file not found"));
    NimUploadFileTask task;
    // The counter moves on with each task, so an id is not reused: after upload-7 comes upload-8,
    // even if the first was cancelled.
    task.taskId = QStringLiteral("upload-%1").arg(nextTask_++);
    task.params = params;
    // The entry starts without a control, which marks the task as not yet running.
    tasks_[task.taskId] = Task{params};
    co_return call.finish(Answer::success(task));
}

QCoro::Task<NimResult<QString>> ClientStorageService::uploadFile(NimUploadFileTask task)
{
    using Answer = NimResult<QString>;
    const ClientCall call = co_await client_.enter(NimOp::UploadFile, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QString>();
    auto known = tasks_.find(task.taskId);
    if (known == tasks_.end())
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("upload task not found"));
    // A control in the entry means that an upload is under way. Nothing is awaited between this
    // test and the assignment below, so two calls for the same task cannot both get through.
    if (known->second.control)
        co_return Answer::failure(nimcode::kAlreadyExists, QStringLiteral("upload already running"));
    const NimUploadFileParams params = known->second.params;
    // Shared by the map entry, the link and this coroutine, so a cancel can reach the transfer and
    // its flag can still be read after the entry is gone.
    auto control = std::make_shared<LinkUpload>();
    known->second.control = control;
    QFile file(params.filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        tasks_.erase(task.taskId);
        co_return Answer::failure(nimcode::kNotFound, QStringLiteral("file not found"));
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QString taskId = task.taskId;
    // The upload can outlast this service. QPointer turns null when the object is destroyed, which
    // both the progress callback and the code after the await rely on.
    QPointer<ClientStorageService> self(this);
    control->progress = [self, taskId](int percent) {
        if (self)
            Q_EMIT self->uploadProgress(taskId, percent);
    };
    // Remembered so that a sign-out or a new sign-in during the transfer can be noticed
    // afterwards.
    const quint64 serial = client_.sessionSerial();
    const auto stored = co_await client_.link().upload(bytes, QFileInfo(params.filePath).fileName(),
                                                      params.sceneName.value_or(nimDefaultScene()), control);
    // Has to come before any use of a member, since tasks_ and client_ are gone along with the
    // object.
    if (!self)
        co_return Answer::failure(nimcode::kCancelled, QStringLiteral("the client closed"));
    // Removed by id, not through the iterator found before the await. The entry goes whatever the
    // outcome, so trying again takes a new task.
    tasks_.erase(taskId);
    // The flag outranks the answer: a cancel that came too late to stop the transfer is still
    // reported as cancelled.
    if (control->cancelled)
        co_return Answer::failure(nimcode::kCancelled, QStringLiteral("upload cancelled"));
    if (client_.sessionSerial() != serial)
        co_return Answer::failure(nimcode::kNotLoggedIn, nimcode::notLoggedInText());
    if (!stored.ok())
        co_return stored;
    co_return call.finish(stored);
}

QCoro::Task<NimStatus> ClientStorageService::cancelUploadFileTask(NimUploadFileTask task)
{
    const ClientCall call = co_await client_.enter(NimOp::CancelUploadFileTask, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    auto known = tasks_.find(task.taskId);
    if (known == tasks_.end())
        co_return NimStatus::failure(nimcode::kNotFound, QStringLiteral("upload task not found"));
    if (const auto control = known->second.control) {
        // Set before abort() runs, because that may resume uploadFile(), which reads the flag. The
        // entry is left for uploadFile() to remove; without an abort function the flag alone
        // decides the result.
        control->cancelled = true;
        if (control->abort)
            control->abort();
    } else {
        // A task that has not started has no coroutine to clean it up, so it is removed here.
        tasks_.erase(known);
    }
    co_return call.finish(nimOk());
}

QCoro::Task<NimResult<QString>> ClientStorageService::imageThumbUrl(NimAttachment attachment, NimSize thumbSize)
{
    const ClientCall call = co_await client_.enter(NimOp::ImageThumbUrl, ClientGate::SignedIn);
    if (!call.proceed())
        co_return call.refuse<QString>();
    // An attachment without a URL is sent with an empty one, leaving the verdict to the service.
    Json req{{"url", attachment.url.value_or(QString()).toStdString()}, {"width", thumbSize.width}, {"height", thumbSize.height}};
    const WireAnswer answer = co_await client_.request(QStringLiteral("files.thumbUrl"),
                                                       std::move(req));
    co_return call.finish(nimAnswerOf<QString>(answer));
}

bool ClientStorageService::isOwnUrl(const QString &url) const { return client_.link().ownsFileUrl(url); }

QCoro::Task<NimResult<QString>> ClientStorageService::downloadFile(QString url, QString filePath)
{
    using Answer = NimResult<QString>;
    const ClientCall call = co_await client_.enter(NimOp::DownloadFile, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<QString>();
    const auto fetched = co_await client_.link().download(url);
    if (!fetched.ok())
        co_return Answer::failure(fetched.code, fetched.desc.value_or(QString()));
    const QByteArray &bytes = *fetched.data;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile out(filePath);
    // The order matters: the commit is reached only if the file opened and every byte was written,
    // so a short write is not committed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        co_return Answer::failure(nimcode::kServerError, QStringLiteral("cannot write the file"));
    // The download arrives in one piece, so the one progress signal is 100, sent once the file is
    // in place.
    Q_EMIT downloadProgress(url, 100);
    co_return call.finish(Answer::success(filePath));
}

} // namespace orvane

#include "moc_client_storage_service.cpp"
