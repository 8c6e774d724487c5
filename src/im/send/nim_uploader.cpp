/*
 * Uploads byte buffers and files to the SDK's storage and collects the address, MD5 and image
 * details in one NimUploadMeta. Hashing, and measuring for images, is set going before the
 * transfer and awaited after it. Each run holds the shared state itself and registers under its
 * key, where cancel finds the SDK task to stop. A failure from the transfer on is kept until the
 * registration and the digest are settled, and only then thrown to the caller.
 */
#include "im/send/nim_uploader.h"

#include "core/transport/errors.h"
#include "core/base/file_names.h"
#include "core/base/image_dimensions.h"
#include "core/base/private_temp.h"
#include "core/base/redact.h"
#include "im/session/nim_session_log.h"
#include "im/send/message_ops_resolve.h"
#include "im/send/nim_uploader_run.h"
#include "im/send/upload_temp.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>

namespace orvane {

namespace {

const QString kNimUploaderCancel = QStringLiteral("cancelUpload");

// Failures from the SDK task on reach the caller as user-text failures with secrets masked.
std::exception_ptr nimUploaderReplaced(const std::exception_ptr &failure)
{
    if (!failure)
        return nullptr;
    // Only the text survives: callers cannot tell the original exception type, not even a
    // cancellation, from other failures.
    return std::make_exception_ptr(StateError(redact(failureText(failure))));
}

} // namespace

ChatMedia NimUploadMeta::toChatMedia(std::optional<int> duration, const QString &kind) const
{
    const bool image = kind == QLatin1String("image");
    const bool video = kind == QLatin1String("video");
    ChatMedia media;
    media.url = url;
    media.name = name;
    media.size = size;
    media.ext = ext;
    media.md5 = md5;
    if (image || video) {
        media.width = width;
        media.height = height;
    }
    if (image)
        media.thumbUrl = thumbUrl;
    if (video || kind == QLatin1String("audio"))
        media.dur = duration;
    return media;
}

QString fallbackThumbUrl(const QString &url)
{
    if (url.contains(QLatin1String("imageView")))
        return url;
    // "a.png" becomes "a.png?imageView&thumbnail=480x480", and "a.png?x=1" becomes
    // "a.png?x=1&imageView&thumbnail=480x480".
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
           + QStringLiteral("imageView&thumbnail=480x480");
}

NimUploader::~NimUploader() = default;

IoNimUploader::IoNimUploader(NimSdk &sdk, std::function<QString()> tempFolder) : state_(std::make_shared<State>())
{
    state_->sdk = &sdk;
    // Lets a running upload or a cancel notice that the SDK has closed before it uses the raw
    // pointer.
    state_->sdkLife = sdk.lifetime();
    state_->tempFolder = tempFolder ? std::move(tempFolder) : std::function<QString()>(&privateTempDir);
}

IoNimUploader::~IoNimUploader() = default;

QCoro::Task<NimUploadMeta> IoNimUploader::upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                                 NimUploadProgress onProgress)
{
    // Keeps the state alive for the whole coroutine; no member is touched after this line.
    const std::shared_ptr<State> state = state_;
    NimUploadMeta meta;
    meta.name = fileNameOnly(fileName);
    meta.ext = fileExtOf(meta.name, isImage ? QStringLiteral("jpg") : QStringLiteral("bin"));
    meta.size = bytes.size();
    // Stays outside the try below, so a failure here leaves as it was thrown, before anything is
    // registered or sent.
    const std::unique_ptr<UploadTempFile> temp = UploadTempFile::create(state->tempFolder(), bytes, meta.ext);
    // A buffer up to the limit is hashed from memory, a larger one from the temporary file, which
    // must then stay until the digest has finished.
    QFuture<NimUploadDigest> digest = bytes.size() <= kNimUploadHashInPlaceBytes
                                          ? nimUploadDigestNow(bytes)
                                          : nimUploadDigestOfFile(temp->path(), false);
    std::optional<QCoro::Task<std::optional<ImageSize>>> measuring;
    // A QCoro task starts when it is created, so measuring overlaps with the transfer instead of
    // adding to it afterwards.
    if (isImage)
        measuring.emplace(imageDimensionsOffMain(bytes));

    NimUploadRegistration registration(state);
    std::exception_ptr failure;
    try {
        meta.url = co_await nimUploadToStorage(state, temp->path(), key, onProgress, &registration);
        const NimUploadDigest hashed = co_await digest;
        // Without a hash the whole upload fails, even though the storage already holds the
        // content.
        if (!hashed.md5)
            throw StateError(hashed.failure);
        meta.md5 = *hashed.md5;
        if (measuring) {
            const std::optional<ImageSize> measured = co_await std::move(*measuring);
            // An image that cannot be measured is no failure; its width and height just stay
            // unset.
            if (measured) {
                meta.width = measured->width;
                meta.height = measured->height;
            }
            // The awaits above may have outlasted the SDK, and the thumbnail call uses its raw
            // pointer.
            ensureNimSdkLive(state->sdkLife);
            meta.thumbUrl = co_await nimUploadThumbUrl(state->sdk, meta);
        }
        // Inside the try, so a callback that throws fails the upload like any other step.
        if (onProgress)
            onProgress(1.0);
    } catch (...) {
        // A handler may not contain co_await, so the failure is only stored here and the cleanup,
        // which has to wait for the digest, follows outside.
        failure = std::current_exception();
    }
    const std::exception_ptr replaced = nimUploaderReplaced(failure);
    registration.release();
    // The worker may still read the file: it goes only after the hash is done.
    co_await digest;
    temp->remove();
    if (replaced)
        std::rethrow_exception(replaced);
    co_return NimUploadMeta(meta);
}

QCoro::Task<NimUploadMeta> IoNimUploader::uploadFromPath(QString path, QString fileName, QString key,
                                                         NimUploadProgress onProgress)
{
    const std::shared_ptr<State> state = state_;
    const QFileInfo file(path);
    // Also refuses a folder. This check and the next one throw before hashing starts or the key is
    // registered.
    if (path.isEmpty() || !file.isFile())
        throw StateError(QStringLiteral("上传文件不存在"));
    if (file.size() == 0)
        throw StateError(QStringLiteral("上传文件是空的"));
    NimUploadMeta meta;
    meta.name = fileNameOnly(fileName);
    meta.ext = fileExtOf(meta.name, QStringLiteral("bin"));
    meta.size = file.size();
    // Hashing reads the caller's own file while it is being sent, so the file must stay unchanged
    // until the task ends; it is not removed here.
    QFuture<NimUploadDigest> digest = nimUploadDigestOfFile(path, true);

    NimUploadRegistration registration(state);
    std::exception_ptr failure;
    try {
        meta.url = co_await nimUploadToStorage(state, path, key, onProgress, &registration);
        const NimUploadDigest hashed = co_await digest;
        if (!hashed.md5)
            throw StateError(hashed.failure);
        meta.md5 = *hashed.md5;
        if (onProgress)
            onProgress(1.0);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::exception_ptr replaced = nimUploaderReplaced(failure);
    registration.release();
    // Waited for after a failure too, so the file is no longer being read when the caller gets the
    // result.
    co_await digest;
    if (replaced)
        std::rethrow_exception(replaced);
    co_return NimUploadMeta(meta);
}

QCoro::Task<void> IoNimUploader::cancel(QString key)
{
    const std::shared_ptr<State> state = state_;
    const auto entry = state->tasks.find(key);
    if (entry == state->tasks.end())
        co_return;
    // The task is copied and its entry erased before the await, since the table may change
    // meanwhile and invalidate the iterator. A second cancel of the same key then finds nothing,
    // and running() answers false although the upload may still be winding down.
    const NimUploadFileTask task = entry->second;
    state->tasks.erase(entry);
    if (state->sdkLife.expired())
        co_return; // the SDK closed, and its uploads with it
    try {
        const NimStatus result = co_await state->sdk->storageService().cancelUploadFileTask(task);
        if (!result.ok())
            logNimFailure(kNimUploaderCancel, result.code, result.desc);
    } catch (...) {
        logNimFailure(kNimUploaderCancel, std::nullopt, std::nullopt, std::current_exception());
    }
}

bool IoNimUploader::running(const QString &key) const { return state_->tasks.count(key) > 0; }

std::shared_ptr<NimUploader> createNimUploader(NimSdk &sdk) { return std::make_shared<IoNimUploader>(sdk); }

} // namespace orvane
