#pragma once

#include "im/send/nim_uploader.h"
#include "imsdk/nim_storage_records.h"

#include <QFuture>
#include <QMetaObject>
#include <map>
#include <memory>

namespace orvane {

// What the uploader and its running uploads share: the SDK and the table of running uploads
// (caller key → SDK task).
struct IoNimUploader::State
{
    NimSdk *sdk = nullptr;
    // An upload hashes and measures off the UI thread between its SDK calls, and the SDK may
    // close meanwhile: each step checks this before reaching it again.
    std::weak_ptr<const void> sdkLife;
    std::function<QString()> tempFolder;
    std::map<QString, NimUploadFileTask> tasks;
};

// Byte buffers up to this size are hashed at once; larger ones from their file in a worker.
inline constexpr qsizetype kNimUploadHashInPlaceBytes = 1024 * 1024;

// The MD5 of an upload, or the text of why it could not be computed.
struct NimUploadDigest
{
    std::optional<QString> md5;
    QString failure;
};

QFuture<NimUploadDigest> nimUploadDigestNow(const QByteArray &bytes);
// Computed in a background worker; `chunked` reads the file in 64 KiB pieces.
QFuture<NimUploadDigest> nimUploadDigestOfFile(const QString &path, bool chunked);

// The SDK progress value as a fraction: percent above 1, the value itself otherwise, 0..1.
double nimUploadFraction(int progress);

// One upload's place in the table and its progress subscription, from the creation of the
// SDK task to release() (at the latest when the object goes).
class NimUploadRegistration
{
public:
    explicit NimUploadRegistration(std::shared_ptr<IoNimUploader::State> state) : state_(std::move(state)) {}
    NimUploadRegistration(const NimUploadRegistration &) = delete;
    NimUploadRegistration &operator=(const NimUploadRegistration &) = delete;
    ~NimUploadRegistration() { release(); }

    void hold(const QString &key, const NimUploadFileTask &task, NimUploadProgress onProgress);
    // Drops the subscription and the table entry; an entry that a newer upload under the same
    // key (or a cancel) has replaced or removed is left alone.
    void release();

private:
    std::shared_ptr<IoNimUploader::State> state_;
    std::optional<QString> key_;
    QString taskId_;
    QMetaObject::Connection progress_;
};

// Creates the SDK task for the file, registers it, follows its progress and uploads it;
// answers the storage URL. Failures carry the SDK's code and details.
QCoro::Task<QString> nimUploadToStorage(std::shared_ptr<IoNimUploader::State> state, QString filePath, QString key,
                                        NimUploadProgress onProgress, NimUploadRegistration *registration);

// The 480 by 480 thumbnail address of an uploaded image; the computed one when the SDK gives none.
QCoro::Task<QString> nimUploadThumbUrl(NimSdk *sdk, NimUploadMeta meta);

} // namespace orvane
