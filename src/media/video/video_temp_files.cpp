/*
 * Writes a video's bytes to a private temporary file, reads a transcoded file back, and deletes
 * files lying directly in the private folder. Write and read failures end in one StateError with
 * the same text, while deletion stays silent.
 */
#include "media/video/video_temp_files.h"

#include "core/base/private_temp.h"
#include "core/records/chat_media.h"
#include "media/av/av_temp_files.h"
#include "media/media_workers.h"
#include "media/video/video_transcode_result.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::media {
namespace {

[[noreturn]] void failVideo()
{
    throw StateError(QString::fromUtf16(kVideoProcessFailedText));
}

qint64 fileLength(const QString &path)
{
    const QFileInfo info(path);
    // A folder or a missing path counts as length 0, which readTranscodedBytes turns into a
    // failure.
    return info.isFile() ? info.size() : 0;
}

QByteArray readWholeFile(const QString &path)
{
    return readFileBytesSync(path);
}

// Started outside the coroutine so the worker holds its own copy of the path.
QFuture<QByteArray> readTranscodedInWorker(const QString &path)
{
    noteWorkerStarted(QStringLiteral("readTranscoded"));
    return QtConcurrent::run(&readWholeFile, path);
}

} // namespace

QString writeVideoTemp(const QByteArray &bytes, const QString &name)
{
    auto file = createPrivateAvFile(QString::fromUtf16(kVideoInputPrefix), QLatin1Char('.') + avProbeTempExt(name));
    if (!file)
        failVideo();
    // A short write, as on a full disk, or a failed flush removes the partial file before
    // throwing, so no truncated input stays behind.
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        file->close();
        file->remove();
        failVideo();
    }
    return file->fileName();
}

QCoro::Task<QByteArray> readTranscodedBytes(QString path)
{
    const qint64 length = fileLength(path);
    if (length < 1)
        failVideo();
    QByteArray bytes;
    if (length <= kWorkerAboveBytes) {
        bytes = readFileBytesSync(path);
    } else {
        auto future = readTranscodedInWorker(path);
        bytes = co_await future;
    }
    // The file can vanish or shrink between the size check and the read, so the result is tested
    // again.
    if (bytes.isEmpty())
        failVideo();
    co_return bytes;
}

void deleteVideoTemp(const QString &path)
{
    if (path.trimmed().isEmpty())
        return;
    const QFileInfo info(path);
    // The folder's real place, so a path spelled through a link to it still counts; the
    // file itself is unlinked, never followed.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist; without the empty test two
    // missing folders would compare equal. A file in a subfolder does not match either.
    const QString privateFolder = QFileInfo(privateTempDir()).canonicalFilePath();
    if (folder.isEmpty() || folder != privateFolder)
        return;
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to remove
    // that too.
    if (info.exists() || info.isSymLink())
        QFile::remove(info.absoluteFilePath());
}

} // namespace orvane::media
