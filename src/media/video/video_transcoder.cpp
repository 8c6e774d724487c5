/*
 * Runs ffmpeg as a child process behind the host channel interface and turns an input file into an
 * H.264/AAC mp4 in a private temporary file. A transcode waits for its turn, refuses playlist-like
 * input, builds the arguments, runs the child, probes the output and replies with its path and
 * dimensions. The waiting and running state is shared between the suspended jobs and the cancel
 * calls, and slotFreed wakes the waiters to look at it again. Nothing here is locked, so calls
 * belong on the channel's own thread.
 */
#include "media/video/video_transcoder.h"

#include "core/async/signal_once.h"
#include "core/base/private_temp.h"
#include "media/av/av_probe.h"
#include "media/av/av_temp_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orvane::media {
namespace {

QString fileUrl(const QString &path)
{
    // The explicit prefix fixes the protocol, so a colon in the path is not read as the end of
    // another protocol's name.
    return QStringLiteral("file:") + path;
}

// The long edge kept at most `edge` and even on both sides, the aspect kept.
QString scaleFilter(int edge)
{
    // The longer side becomes the smaller of `edge` and its own size rounded down to even; -2
    // makes ffmpeg derive the other side as an even number. With 1920, 3840x2160 becomes
    // 1920x1080, and 1280x720 stays as it is. The quotes keep the commas inside if() from
    // splitting the filter.
    const QString e = QString::number(edge);
    return QStringLiteral("scale=w='if(gte(iw,ih),min(%1,trunc(iw/2)*2),-2)':h='if(gte(iw,ih),-2,min(%1,trunc(ih/2)*2))'")
        .arg(e);
}

[[noreturn]] void failTranscode(const QString &detail)
{
    // transcodeVideoForSend receives this as a channel error, logs the detail and raises the state
    // error.
    throw HostChannelException(QStringLiteral("transcode"), detail);
}

QByteArray headOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty head, which leaves the playlist check to go by the suffix.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64);
}

QString lastLine(const QByteArray &text)
{
    // The last non-empty line stands for the whole error output, cut to 300 characters to keep the
    // log entry short.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.constLast().trimmed().left(300);
}

} // namespace

std::optional<QStringList> ffmpegTranscodeArguments(const FfmpegTranscodeJob &job)
{
    // A relative path would depend on the child's working directory. It yields nullopt, which
    // transcode() reports as "bad paths".
    if (!QDir::isAbsolutePath(job.inputPath) || !QDir::isAbsolutePath(job.outputPath))
        return std::nullopt;
    const int edge = job.longEdge > 0 ? job.longEdge : 1920;
    const int level = job.h264Level == 31 ? 31 : 41;
    // Options before "-i" apply to the input, later ones to the output, so the whitelists must
    // stay in front. The "?" makes the audio stream optional; without it a silent clip would fail.
    // "-map_metadata -1" drops the source's global tags, and the "error" log level keeps stderr
    // short enough for lastLine to pick the cause.
    QStringList args{QStringLiteral("-nostdin"),
                     QStringLiteral("-hide_banner"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-protocol_whitelist"),
                     QStringLiteral("file"),
                     QStringLiteral("-format_whitelist"),
                     QString::fromLatin1(kFfmpegVideoDemuxers),
                     QStringLiteral("-i"),
                     fileUrl(job.inputPath),
                     QStringLiteral("-map"),
                     QStringLiteral("0:v:0"),
                     QStringLiteral("-map"),
                     QStringLiteral("0:a:0?"),
                     QStringLiteral("-map_metadata"),
                     QStringLiteral("-1"),
                     QStringLiteral("-vf"),
                     scaleFilter(edge),
                     QStringLiteral("-c:v"),
                     QStringLiteral("libx264"),
                     QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"),
                     QStringLiteral("-profile:v"),
                     QStringLiteral("high"),
                     QStringLiteral("-level:v"),
                     level == 31 ? QStringLiteral("3.1") : QStringLiteral("4.1")};
    // The branches below are ordered: setCbr wins over setBitrate, and a bitrate of 0 or less adds
    // no rate options.
    const QString rate = QString::number(job.bitrate);
    if (job.bitrate > 0 && job.setCbr) {
        // Constant rate: the decoder's buffer model holds one second at exactly the target.
        args << QStringLiteral("-b:v") << rate << QStringLiteral("-minrate") << rate << QStringLiteral("-maxrate")
             << rate << QStringLiteral("-bufsize") << rate << QStringLiteral("-x264-params")
             << QStringLiteral("nal-hrd=cbr");
    } else if (job.bitrate > 0 && job.setBitrate) {
        // The target is also the ceiling, with a buffer of two seconds: 2,000,000 bit/s get a
        // buffer of 4,000,000 bits.
        args << QStringLiteral("-b:v") << rate << QStringLiteral("-maxrate") << rate << QStringLiteral("-bufsize")
             << QString::number(job.bitrate * 2);
    } else if (job.bitrate > 0) {
        // The encoder's own quality, held under the rate the byte budget allows: else "-fs"
        // below would cut a dense clip short rather than make it fit.
        args << QStringLiteral("-maxrate") << rate << QStringLiteral("-bufsize") << QString::number(job.bitrate * 2);
    }
    // "+faststart" moves the index to the front so playback can begin before the whole file has
    // loaded. "-y" is required because the output already exists as the placeholder made in
    // transcode().
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k")
         << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-fs")
         << QString::number(job.maxBytes > 0 ? job.maxBytes : 1) << QStringLiteral("-f") << QStringLiteral("mp4")
         << QStringLiteral("-y") << fileUrl(job.outputPath);
    return args;
}

QStringList ffmpegVideoSuffixes()
{
    return {QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"), QStringLiteral("3gp"),
            QStringLiteral("3g2"), QStringLiteral("mj2"), QStringLiteral("mkv"), QStringLiteral("webm"),
            QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("ts"), QStringLiteral("mts"),
            QStringLiteral("m2ts"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("vob"),
            QStringLiteral("asf"), QStringLiteral("wmv"), QStringLiteral("ogv"), QStringLiteral("ogg")};
}

bool isPlaylistOrConcatInput(const QString &path, QByteArrayView head)
{
    // Files of these kinds can point ffmpeg at other files or streams, so they are refused by
    // suffix here and by content below, which also catches a list renamed to .mp4.
    static const QStringList listExts{QStringLiteral("ffconcat"), QStringLiteral("concat"), QStringLiteral("m3u"),
                                      QStringLiteral("m3u8"), QStringLiteral("pls"), QStringLiteral("txt"),
                                      QStringLiteral("sdp"), QStringLiteral("xspf")};
    if (listExts.contains(QFileInfo(path).suffix().toLower()))
        return true;
    // Trimming comes before the cut to 16 bytes, so leading blank lines do not hide a marker;
    // lower-casing lets "#EXTM3U" match.
    const QByteArray start = head.toByteArray().trimmed().left(16).toLower();
    return start.startsWith("ffconcat") || start.startsWith("#extm3u") || start.startsWith("[playlist]")
           || start.startsWith("file ") || start.startsWith("file'") || start.startsWith("v=0");
}

DesktopVideoChannel::DesktopVideoChannel(QString program) : program_(std::move(program)) {}

DesktopVideoChannel::~DesktopVideoChannel()
{
    if (child_) {
        // Disconnected before the kill, so the child's exit does not signal an object that is
        // being destroyed. The wait is bounded at 3 s.
        child_->disconnect(this);
        child_->kill();
        child_->waitForFinished(3000);
    }
}

bool DesktopVideoChannel::childRunning() const
{
    return child_ && child_->state() != QProcess::NotRunning;
}

void DesktopVideoChannel::cancelAll()
{
    // Waiting jobs are marked and then woken by slotFreed, and each throws from its own coroutine.
    // runningCancelled_ takes busy_, so the flag stays false when no job is running.
    cancelledWaiting_.unite(waiting_);
    runningCancelled_ = busy_;
    if (child_)
        child_->kill();
    Q_EMIT slotFreed();
}

void DesktopVideoChannel::cancel(const QVariantMap &arguments)
{
    const QString job = arguments.value(QStringLiteral("job")).toString();
    // A waiting job has no process to kill: it is marked, woken, and ends with "cancelled" in its
    // own transcode call.
    if (!job.isEmpty() && waiting_.contains(job)) {
        cancelledWaiting_.insert(job);
        Q_EMIT slotFreed();
        return;
    }
    if (busy_ && (job.isEmpty() || job == runningJob_)) {
        // Set before the kill, so the ended process is reported as cancelled and not as a crash.
        // An id that is neither waiting nor running is ignored.
        runningCancelled_ = true;
        if (child_)
            child_->kill();
    }
}

QCoro::Task<QVariant> DesktopVideoChannel::invoke(QString method, QVariantMap arguments)
{
    if (method == QLatin1String("transcode"))
        co_return co_await transcode(std::move(arguments));
    if (method == QLatin1String("cancel")) {
        // Returns at once, without waiting for the job to end.
        cancel(arguments);
        co_return QVariant();
    }
    throw HostChannelMissing(name(), method);
}

QCoro::Task<QVariant> DesktopVideoChannel::transcode(QVariantMap arguments)
{
    QString job = arguments.value(QStringLiteral("job")).toString();
    // Jobs without an id are named "#1", "#2" and so on, because the waiting set needs distinct
    // keys.
    if (job.isEmpty())
        job = QStringLiteral("#") + QString::number(++nextAnonymous_);

    // One child at a time: later jobs wait their turn, each cancellable on its own.
    waiting_.insert(job);
    // Resumed from the event loop, never inside the emit of a job that is ending.
    while (busy_ && !cancelledWaiting_.contains(job))
        co_await signalOnce(this, &DesktopVideoChannel::slotFreed, this);
    waiting_.remove(job);
    // remove() both tests and clears the mark, so a later job with the same id does not inherit
    // the cancel.
    if (cancelledWaiting_.remove(job))
        throw HostChannelException(QStringLiteral("cancelled"), std::nullopt);

    // No co_await lies between the end of the wait loop and this line, so two woken jobs cannot
    // both take the slot.
    busy_ = true;
    runningJob_ = job;
    runningCancelled_ = false;
    // Guarded: a channel destroyed mid-job ends this frame from its own destructor.
    struct Release
    {
        QPointer<DesktopVideoChannel> self;
        ~Release()
        {
            if (!self)
                return;
            // Cleared before the emit, so a woken waiter finds the slot free.
            self->busy_ = false;
            self->runningJob_.clear();
            Q_EMIT self->slotFreed();
        }
    } release{this};

    // Made absolute here because ffmpegTranscodeArguments refuses relative paths.
    const QString input = QFileInfo(arguments.value(QStringLiteral("path")).toString()).absoluteFilePath();
    if (!QFileInfo(input).isFile())
        failTranscode(QStringLiteral("input missing"));
    if (isPlaylistOrConcatInput(input, headOf(input)))
        failTranscode(QStringLiteral("playlist or concat input refused"));

    // Creating the file reserves a fresh private name; it is closed before ffmpeg opens the same
    // path for writing.
    auto placeholder = createPrivateAvFile(QStringLiteral("orvane_vout_"), QStringLiteral(".mp4"));
    if (!placeholder)
        failTranscode(QStringLiteral("no output file"));
    const QString output = placeholder->fileName();
    placeholder->close();
    placeholder.reset();

    const int edge = arguments.value(QStringLiteral("long_edge")).toInt();
    FfmpegTranscodeJob spec{input,
                            output,
                            edge > 0 ? edge : 1920,
                            arguments.value(QStringLiteral("h264_level")).toInt() == 31 ? 31 : 41,
                            arguments.value(QStringLiteral("set_bitrate")).toBool(),
                            arguments.value(QStringLiteral("set_cbr")).toBool(),
                            arguments.value(QStringLiteral("bitrate")).toLongLong(),
                            arguments.value(QStringLiteral("max_bytes")).toLongLong()};
    const bool apply = arguments.value(QStringLiteral("apply_encoder_settings")).toBool();
    // The bitrate itself stays in the job, so with both flags off it still acts as a ceiling on
    // the encoder's own quality.
    if (!apply) {
        spec.setBitrate = false;
        spec.setCbr = false;
    }

    // Leaving by an exception before this turns true removes the output. `drop` is declared after
    // `release` and so destroyed first: the file is gone before the next job is woken.
    bool keepOutput = false;
    struct DropOutput
    {
        const QString &path;
        const bool &keep;
        ~DropOutput()
        {
            if (!keep)
                QFile::remove(path);
        }
    } drop{output, keepOutput};

    const std::optional<QStringList> args = ffmpegTranscodeArguments(spec);
    if (!args)
        failTranscode(QStringLiteral("bad paths"));

    auto *process = new QProcess(this);
    // Gives the cancel calls and the destructor a process to kill while this coroutine is
    // suspended.
    child_ = process;
    process->setProgram(program_);
    process->setArguments(*args);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // The state passes through Starting and Running, so one signal is not enough and the wait
    // below loops until NotRunning. A failed start ends there too.
    process->start(QIODevice::ReadOnly);
    // Our own one-shot wait: QCoro's wrapper binds the signal's private tag to a null reference.
    while (process->state() != QProcess::NotRunning)
        co_await signalOnce(process, &QProcess::stateChanged, this);

    // A program that never started still has a normal exit status, so FailedToStart is tested
    // separately.
    const bool crashed = process->exitStatus() != QProcess::NormalExit || process->error() == QProcess::FailedToStart;
    const int exitCode = process->exitCode();
    // Status and error text are taken before the process is released; clearing child_ keeps a
    // later cancel from killing a finished one.
    const QByteArray errors = process->readAllStandardError();
    child_.clear();
    process->deleteLater();

    // Comes before the crash test, because a killed process also looks like a crash.
    if (runningCancelled_)
        throw HostChannelException(QStringLiteral("cancelled"), std::nullopt);
    if (crashed || exitCode != 0) {
        const QString detail = crashed ? QStringLiteral("ffmpeg did not run to its end")
                                       : QStringLiteral("ffmpeg exit %1").arg(exitCode);
        const QString why = lastLine(errors);
        failTranscode(why.isEmpty() ? detail : detail + QStringLiteral(": ") + why);
    }
    // An exit code of 0 does not prove that anything was written; the placeholder may still be
    // empty.
    if (QFileInfo(output).size() < 1)
        failTranscode(QStringLiteral("empty output"));

    AvProbeResult probe;
    // Probing the finished file makes the reply carry its actual duration and dimensions, not the
    // requested ones. A probe failure is rethrown as a transcode error, and the output is removed.
    try {
        probe = co_await probeVideoAtPath(QFileInfo(output).fileName(), output);
    } catch (const Failure &failure) {
        failTranscode(QStringLiteral("probe: ") + failure.message());
    }
    // From here the file belongs to the caller, and DropOutput leaves it in place.
    keepOutput = true;
    co_return QVariantMap{{QStringLiteral("outputPath"), output},
                          {QStringLiteral("ext"), QStringLiteral("mp4")},
                          {QStringLiteral("dur"), probe.durationSeconds},
                          {QStringLiteral("w"), probe.width},
                          {QStringLiteral("h"), probe.height}};
}

} // namespace orvane::media

#include "moc_video_transcoder.cpp"
