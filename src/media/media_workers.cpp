/*
 * Keeps heavy hashing off the calling thread: payloads above kWorkerAboveBytes go to a worker, and
 * smaller ones are handled in place. A retry with a large payload first awaits the digest and, for
 * images, the dimensions, then rebuilds the media from those prepared inputs.
 */
#include "media/media_workers.h"

#include "core/base/image_dimensions.h"
#include "core/base/md5.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::media {
namespace {

// Kept per thread, so a watch sees only the starts noted on its own thread.
thread_local WorkerWatch *currentWorkerWatch = nullptr;

QString md5HexOfBytes(const QByteArray &bytes) { return md5Hex(bytes); }

// Started outside the coroutine so the worker holds its own reference to the shared bytes.
QFuture<QString> md5InWorker(const QByteArray &bytes)
{
    // Noted before the launch, on the starting thread, where the watch can be found.
    noteWorkerStarted(QStringLiteral("md5Hex"));
    return QtConcurrent::run(&md5HexOfBytes, bytes);
}

} // namespace

// Watches nest like a stack: the innermost alone collects labels, and they must be destroyed in
// reverse order on the same thread.
WorkerWatch::WorkerWatch() : outer_(currentWorkerWatch) { currentWorkerWatch = this; }

WorkerWatch::~WorkerWatch() { currentWorkerWatch = outer_; }

void noteWorkerStarted(const QString &label)
{
    if (currentWorkerWatch)
        currentWorkerWatch->labels_.append(label);
}

QCoro::Task<QString> md5HexOffMain(QByteArray bytes)
{
    if (bytes.size() <= kWorkerAboveBytes)
        co_return md5Hex(bytes);
    auto future = md5InWorker(bytes);
    QString digest = co_await future;
    co_return digest;
}

QCoro::Task<std::optional<ChatMedia>> rebuildMediaForRetryOffMain(QByteArray bytes, ChatMedia media,
                                                                  RetryMediaInputs inputs)
{
    if (bytes.size() <= kWorkerAboveBytes)
        co_return rebuildMediaForRetry(bytes, media, inputs);
    auto digestTask = md5HexOffMain(bytes);
    inputs.digest = co_await digestTask;
    if (inputs.kind == QLatin1String("image")) {
        auto sizeTask = imageDimensionsOffMain(bytes);
        const std::optional<ImageSize> size = co_await sizeTask;
        inputs.imageSize = size ? std::optional<QSize>(QSize(size->width, size->height)) : std::nullopt;
        // Set even when no size was found, which keeps "measured without result" apart from "not
        // measured".
        inputs.imageSizeReady = true;
    }
    co_return rebuildMediaForRetry(bytes, media, inputs);
}

} // namespace orvane::media
