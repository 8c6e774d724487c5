#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane::media {

// A file read with a ceiling: at most `maxBytes` are ever held.
struct BoundedFileRead
{
    QByteArray bytes;
    // The file's size on disk (or what was read when it grew meanwhile).
    qint64 size = 0;
    // Larger than the ceiling: nothing was kept.
    bool over = false;
};

// Reads the file at `path` in a background worker ("readFileBounded"), stopping past
// `maxBytes`. Fails with a Failure when it cannot be read.
QCoro::Task<BoundedFileRead> readFileBounded(QString path, qint64 maxBytes);
// The same read on the calling thread, for code already in a worker; none when unreadable.
std::optional<BoundedFileRead> readFileBoundedNow(const QString &path, qint64 maxBytes);

} // namespace orvane::media
