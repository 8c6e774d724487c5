#pragma once

#include "core/records/chat_media.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class NimSdk;

// What an upload to the IM storage gives back.
struct NimUploadMeta
{
    QString url; // never empty
    QString name;
    qint64 size = 0;
    QString ext;
    QString md5; // lower-case hex
    std::optional<int> width;        // byte uploads of images, when measurable
    std::optional<int> height;
    std::optional<QString> thumbUrl; // byte uploads of images

    // The media of a message of `kind`: url, name, size, ext and MD5; width and height for
    // "image" and "video"; the thumbnail for "image"; the duration (seconds) for "audio" and
    // "video".
    ChatMedia toChatMedia(std::optional<int> duration, const QString &kind) const;

    bool operator==(const NimUploadMeta &) const = default;
};

// Called with the upload's progress from 0 to 1; a success ends with 1.0.
using NimUploadProgress = std::function<void(double fraction)>;

// The thumbnail address of an image whose storage gives none: the address itself when it
// already asks for an image view, else "imageView&thumbnail=480x480" appended after "?" or "&".
QString fallbackThumbUrl(const QString &url);

// Uploads to the IM service's storage (scene "nim_default_im") through the SDK. Every running
// upload is registered under its caller's key so that it can be cancelled; callers give every
// running upload its own key.
class NimUploader
{
public:
    virtual ~NimUploader();

    // Uploads a byte buffer under `key`, with its MD5 and, for images, its pixel size and a
    // 480 by 480 thumbnail address. The bytes pass through a private temporary file that is
    // gone when the upload ends. SDK failures are StateErrors with redacted texts.
    virtual QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                              NimUploadProgress onProgress = {}) = 0;
    // Uploads an existing file without reading it into memory; no pixel size or thumbnail.
    // StateError "上传文件不存在" or "上传文件是空的" before anything reaches the SDK.
    virtual QCoro::Task<NimUploadMeta> uploadFromPath(QString path, QString fileName, QString key,
                                                      NimUploadProgress onProgress) = 0;
    // Cancels the upload running under `key`; nothing happens for a key that is not running.
    // The upload then fails with what the SDK reports. Never fails; SDK refusals are logged.
    virtual QCoro::Task<void> cancel(QString key) = 0;
};

// The uploader over the IM SDK's storage service. Running uploads keep what they need, so the
// uploader may go while they finish; the SDK outlives both.
class IoNimUploader : public NimUploader
{
public:
    // `tempFolder` gives the private folder of temporary files (the user's own by default).
    explicit IoNimUploader(NimSdk &sdk, std::function<QString()> tempFolder = {});
    ~IoNimUploader() override;

    QCoro::Task<NimUploadMeta> upload(QByteArray bytes, QString fileName, bool isImage, QString key,
                                      NimUploadProgress onProgress = {}) override;
    QCoro::Task<NimUploadMeta> uploadFromPath(QString path, QString fileName, QString key,
                                              NimUploadProgress onProgress) override;
    QCoro::Task<void> cancel(QString key) override;

    // Whether an upload is registered under the key now.
    bool running(const QString &key) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The program's one uploader, created by the home state and handed down.
std::shared_ptr<NimUploader> createNimUploader(NimSdk &sdk);

} // namespace orvane
