/*
 * Reads a file into memory under a byte ceiling, either directly on the calling thread or on a Qt
 * Concurrent worker whose result a coroutine awaits, turning an unreadable file into a Failure.
 */
#include "media/bounded_file_read.h"

#include "core/transport/errors.h"
#include "media/media_workers.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace orvane::media {

std::optional<BoundedFileRead> readFileBoundedNow(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    BoundedFileRead read;
    read.size = file.size();
    if (read.size > maxBytes) {
        read.over = true;
        return read;
    }
    // One byte past the ceiling tells a file that grew after the size was taken.
    read.bytes = file.read(maxBytes + 1);
    // A failed read may still return bytes, or none as for an empty file, so only the error state
    // tells.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (read.bytes.size() > maxBytes) {
        read.size = std::max<qint64>(read.size, read.bytes.size());
        read.bytes.clear();
        read.over = true;
        return read;
    }
    // The count actually read replaces the earlier size, which is stale if the file shrank.
    read.size = read.bytes.size();
    return read;
}

namespace {

QFuture<std::optional<BoundedFileRead>> startBoundedRead(const QString &path, qint64 maxBytes)
{
    noteWorkerStarted(QStringLiteral("readFileBounded"));
    return QtConcurrent::run(&readFileBoundedNow, path, maxBytes);
}

} // namespace

QCoro::Task<BoundedFileRead> readFileBounded(QString path, qint64 maxBytes)
{
    auto reading = startBoundedRead(path, maxBytes);
    std::optional<BoundedFileRead> read = co_await reading;
    if (!read)
        throw Failure(QStringLiteral("读取文件失败"));
    co_return std::move(*read);
}

} // namespace orvane::media
