#pragma once

#include "core/base/json.h"
#include "core/transport/multipart_body.h"
#include "core/base/time_source.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

namespace orvane {

// What the product server kept of an uploaded file.
struct FileUploadResult
{
    QString url;
    qint64 sizeBytes = 0;

    // The upload reply's data; "size_bytes" falls back to the number of bytes sent. "thumb_url"
    // and "mime" are checked but not kept. A wrongly typed value fails with JsonParseError.
    static FileUploadResult fromJson(const Json &data, qint64 sentBytes);

    bool operator==(const FileUploadResult &) const = default;
};

struct FileUploadCall
{
    QString apiBase;
    QString token;
    QByteArray bytes;
    QString fileName;
    QString contentType; // "application/octet-stream" when empty
    UploadProgress onProgress;
};

// Uploads one file as multipart form data to "/api/v1/files" on a client of its own that is
// closed by force when the upload ends. Every failure is a CoreException, except an API
// base that gives no valid URL (a FormatException, before anything is sent).
QCoro::Task<FileUploadResult> uploadFileTo(FileUploadCall call, TimerSource &timers = systemTimers(),
                                           const Clock &clock = systemClock());

inline constexpr std::chrono::seconds kFileUploadLimit{120};

} // namespace orvane
