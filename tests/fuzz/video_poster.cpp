// The poster frame of a video file a peer sent, read from a private temporary file. FFmpeg
// itself is not instrumented: the run's memory and time limits are what hold it here, and a
// poster is never larger than its box.
#include "fuzz_target.h"

#include "media/video/video_poster.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

ORVANE_FUZZ_TARGET(video_poster, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvane-fuzz-video-XXXXXX"));
    QTemporaryFile file(folder.filePath(QStringLiteral("clip-XXXXXX.mp4")));
    if (!file.open() || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size) || !file.flush())
        return 0;
    const QSize box(320, 240);
    const QImage poster = orvane::media::videoPosterFrame(file.fileName(), box);
    FUZZ_CHECK(poster.isNull() || (poster.width() <= box.width() && poster.height() <= box.height()));
    return 0;
}
