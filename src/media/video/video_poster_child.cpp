/*
 * Makes a still picture from a local video by running one child process per request and decoding
 * the PNG it writes to standard output. A request builds the argument list, starts the child under
 * a time limit, collects its output up to a ceiling and waits until the process has stopped. Each
 * process belongs to the request that started it; the list holds weak pointers, so that the
 * counters and stopAll() can reach it too.
 */
#include "media/video/video_poster_child.h"

#include "core/async/signal_once.h"
#include "media/ffmpeg_demuxers.h"
#include "media/pictures/scaled_image_decode.h"

#include <QCoreApplication>
#include <QDir>

namespace orvane::media {
namespace {

void endPosterChild(QProcess *process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        // SIGKILL ends it at once; reaped here so that no child outlives its owner.
        process->waitForFinished(1000);
    }
}

} // namespace

std::optional<QStringList> videoPosterArguments(const QString &path, QSize box)
{
    if (!QDir::isAbsolutePath(path) || box.width() < 1 || box.height() < 1)
        return std::nullopt;
    // With a 320 by 320 box, a 1920x1080 clip asks for 320 by 320 and the decrease rule makes that
    // 320x180; a 200x100 clip keeps its own size, since min() picks the input's sides.
    const QString w = QString::number(box.width());
    const QString h = QString::number(box.height());
    return QStringList{QStringLiteral("-nostdin"),
                       QStringLiteral("-hide_banner"),
                       QStringLiteral("-loglevel"),
                       QStringLiteral("error"),
                       QStringLiteral("-protocol_whitelist"),
                       QStringLiteral("file"),
                       QStringLiteral("-format_whitelist"),
                       QString::fromLatin1(kFfmpegVideoDemuxers),
                       QStringLiteral("-codec_whitelist"),
                       QString::fromLatin1(kVideoPosterCodecs),
                       QStringLiteral("-i"),
                       QStringLiteral("file:") + path,
                       QStringLiteral("-map"),
                       QStringLiteral("0:v:0"),
                       QStringLiteral("-frames:v"),
                       QStringLiteral("1"),
                       QStringLiteral("-vf"),
                       QStringLiteral("scale=w='min(iw,%1)':h='min(ih,%2)':force_original_aspect_ratio=decrease")
                           .arg(w, h),
                       QStringLiteral("-c:v"),
                       QStringLiteral("png"),
                       QStringLiteral("-f"),
                       QStringLiteral("image2pipe"),
                       QStringLiteral("pipe:1")};
}

// The timer source is kept by reference, so one passed in must outlive this object.
VideoPosterChildren::VideoPosterChildren(QString program, TimerSource *timers, QObject *parent)
    : QObject(parent), program_(std::move(program)), timers_(timers ? *timers : systemTimers())
{
    // Quitting does not wait for pages to be destroyed: their children go with the program.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &VideoPosterChildren::stopAll);
}

VideoPosterChildren::~VideoPosterChildren() { stopAll(); }

void VideoPosterChildren::stopAll()
{
    // The list is emptied before the first child is killed, so a request that resumes while a
    // child is being reaped cannot change the list under this loop.
    for (const QPointer<QProcess> &child : std::exchange(children_, {}))
        endPosterChild(child.data());
}

int VideoPosterChildren::running() const
{
    int count = 0;
    // A process joins the list before it is started, and its pointer turns null once it is
    // deleted; neither case counts.
    for (const QPointer<QProcess> &child : children_)
        if (child && child->state() != QProcess::NotRunning)
            ++count;
    return count;
}

QList<qint64> VideoPosterChildren::processIds() const
{
    QList<qint64> ids;
    for (const QPointer<QProcess> &child : children_)
        if (child && child->state() != QProcess::NotRunning)
            ids.append(child->processId());
    return ids;
}

QCoro::Task<QImage> VideoPosterChildren::poster(QString path, QSize box)
{
    const std::optional<QStringList> args = videoPosterArguments(path, box);
    if (!args)
        co_return QImage();
    // The object can be destroyed while this coroutine is suspended, so after the wait its members
    // are touched only through this pointer.
    QPointer<VideoPosterChildren> self(this);
    // Owned by the call (and by this object for stopAll): deleted when the call ends.
    std::unique_ptr<QProcess> owned = std::make_unique<QProcess>();
    QProcess *process = owned.get();
    children_.append(process);
    process->setProgram(program_);
    process->setArguments(*args);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto output = std::make_shared<QByteArray>();
    auto over = std::make_shared<bool>(false);
    connect(process, &QProcess::readyReadStandardOutput, process, [process, output, over] {
        output->append(process->readAllStandardOutput());
        // Exactly 8 MiB still passes; one byte more drops what was collected, kills the child and
        // leaves the flag that refuses the result below.
        if (output->size() > kVideoPosterOutputMaxBytes && !*over) {
            *over = true;
            output->clear();
            process->kill();
        }
    });
    auto timedOut = std::make_shared<bool>(false);
    const std::unique_ptr<Timer> limit = timers_.createTimer([process = QPointer<QProcess>(process), timedOut] {
        *timedOut = true;
        if (process)
            process->kill();
    });
    process->start(QIODevice::ReadOnly);
    limit->start(kVideoPosterChildLimit);
    // The state is tested before each wait, so a start that failed at once does not wait for a
    // signal already gone; the change from Starting to Running merely goes round again.
    try {
        // Our own one-shot wait: QCoro's wrapper binds the signal's private tag to a null reference.
        while (process->state() != QProcess::NotRunning)
            co_await signalOnce(process, &QProcess::stateChanged, process);
    } catch (const std::exception &) {
        co_return QImage();
    }
    limit->stop();
    if (self)
        self->children_.removeAll(process);
    if (process->bytesAvailable() > 0 && !*over)
        output->append(process->readAllStandardOutput());
    // A zero exit alone is not enough: the flags catch a child that finished just as it was being
    // stopped, and the empty test one that wrote nothing.
    const bool clean = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!self || !clean || *over || *timedOut || output->isEmpty() || output->size() > kVideoPosterOutputMaxBytes)
        co_return QImage();
    // What the child wrote is outside input too: read like any picture, within its limits.
    co_return decodeImageScaled(*output, box, ScaledFit::Inside);
}

} // namespace orvane::media

#include "moc_video_poster_child.cpp"
