/*
 * Reads local files for the coroutines that need their content, leaving disk work to background
 * workers. readPickedBytes holds a picked file to the ceiling of its kind, whereas
 * readLocalFileBytes reads a whole file without a limit. Worker results are checked after the
 * await, where a failed or oversized read becomes an exception for the caller.
 */
#include "media/files/picked_file_reading.h"

#include "core/transport/errors.h"
#include "media/bounded_file_read.h"
#include "media/media_limits.h"
#include "media/media_workers.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace orvane {
namespace {

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    // readAll() does not report a failure itself, so the error state tells a broken read from an
    // empty file, which is a valid result.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

// Started outside the coroutine so the worker holds its own copy of the path.
QFuture<std::optional<QByteArray>> readInWorker(const QString &path, const QString &label)
{
    media::noteWorkerStarted(label);
    return QtConcurrent::run(&readWholeFile, path);
}

QCoro::Task<QByteArray> readWholeInWorker(QString path, QString label)
{
    auto reading = readInWorker(path, label);
    std::optional<QByteArray> content = co_await reading;
    if (!content)
        throw Failure(QStringLiteral("读取文件失败"));
    co_return std::move(*content);
}

} // namespace

qint64 pickedByteCount(const PickedLocalFile &file)
{
    // Bytes that are present but empty count as absent, here and in readPickedBytes.
    if (file.bytes && !file.bytes->isEmpty())
        return file.bytes->size();
    return file.size < 1 ? 0 : file.size;
}

QCoro::Task<QByteArray> readPickedBytes(PickedLocalFile file, QString kind)
{
    const qint64 ceiling = media::mediaReadCeiling(kind);
    if (file.bytes && !file.bytes->isEmpty()) {
        // Content of exactly the ceiling still passes; one byte more fails.
        if (file.bytes->size() > ceiling)
            throw StateError(media::mediaOverCeiling(kind, file.bytes->size()).message());
        co_return *file.bytes;
    }
    if (file.path.isEmpty())
        co_return QByteArray();
    auto reading = media::readFileBounded(file.path, ceiling);
    media::BoundedFileRead read = co_await reading;
    // The reader's own finding decides, not the size the pick declared.
    if (read.over)
        throw StateError(media::mediaOverCeiling(kind, read.size).message());
    co_return std::move(read.bytes);
}

QCoro::Task<QByteArray> readLocalFileBytes(QString path)
{
    if (path.isEmpty())
        co_return QByteArray();
    co_return co_await readWholeInWorker(path, QStringLiteral("readLocalFileBytes"));
}

} // namespace orvane
