#include "core/api/io_core_client.h"

namespace orvane {

QCoro::Task<FileUploadResult> IoCoreClient::uploadFile(QString token, QByteArray bytes, QString fileName,
                                                       QString contentType, UploadProgress onProgress)
{
    // Not a coroutine itself: the upload owns copies of all it needs, so it may outlive this client.
    return uploadFileTo(FileUploadCall{apiBase(), std::move(token), std::move(bytes), std::move(fileName),
                                       std::move(contentType), std::move(onProgress)},
                        transport_->timers());
}

} // namespace orvane
