#include "media/av/voice_recorder.h"

#include "media/av/aac_m4a_writer.h"
#include "media/av/av_probe.h"
#include "media/av/av_temp_files.h"
#include "media/av/voice_encode_thread.h"

#include <QFile>
#include <cmath>
#include <limits>

namespace orvane::media {

int voiceDurationSeconds(qint64 milliseconds)
{
    if (milliseconds < 1000)
        return 0;
    return std::min(60, durationSecondsOf(std::chrono::milliseconds(milliseconds)));
}

double voiceLevelFromDbfs(double dbfs)
{
    if (std::isnan(dbfs))
        return 0.0;
    return std::clamp((dbfs + 50.0) / 40.0, 0.0, 1.0);
}

void deleteVoiceTemp(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path); // a missing file or a failure is ignored
}

RecordVoiceRecorder::RecordVoiceRecorder(std::shared_ptr<PcmInputPort> input, Clock &clock, TimerSource &timers,
                                         QObject *parent)
    : QObject(parent), input_(std::move(input)), clock_(clock),
      levelTimer_(timers.createTimer([this] { onLevelTick(); }))
{
}

RecordVoiceRecorder::~RecordVoiceRecorder() { dispose(); }

std::optional<QString> RecordVoiceRecorder::start()
{
    startFailure_ = RecordStartFailure::other;
    if (disposed_ || !input_)
        return std::nullopt;
    if (!input_->hasInput()) {
        startFailure_ = input_->failure();
        return std::nullopt;
    }
    if (isRecording())
        cancel(); // a second start would otherwise orphan the first file
    std::unique_ptr<QFile> file = createPrivateAvFile(QStringLiteral("v_"), QStringLiteral(".m4a"));
    if (!file)
        return std::nullopt;
    const QString path = file->fileName();
    std::unique_ptr<PcmSource> source = input_->open();
    std::unique_ptr<AacM4aWriter> writer;
    if (source)
        writer = AacM4aWriter::create(std::move(file), source->format(), {kVoiceSampleRate, kVoiceBitRate});
    else
        startFailure_ = input_->failure();
    if (!writer) {
        file.reset();
        deleteVoiceTemp(path);
        return std::nullopt;
    }
    connect(source.get(), &PcmSource::pcm, this, &RecordVoiceRecorder::onPcm);
    source_ = std::move(source);
    writer_ = std::make_unique<VoiceEncodeThread>(std::move(writer));
    lastDbfs_ = std::numeric_limits<double>::quiet_NaN();
    path_ = path;
    startedAt_ = clock_.nowMicros();
    levelTimer_->start(kVoiceLevelPeriod);
    return path;
}

VoiceResult RecordVoiceRecorder::stop()
{
    const std::optional<Instant> startedAt = startedAt_;
    QString path = path_;
    levelTimer_->stop();
    source_.reset(); // releases the input before the file is finished
    if (writer_) {
        const bool finished = writer_->finish();
        writer_.reset();
        // A file the encoder could not finish has no index and plays nowhere: never hand it on.
        if (!finished) {
            deleteVoiceTemp(path);
            path.clear();
        }
    }
    const qint64 milliseconds = startedAt ? std::max<qint64>(0, (clock_.nowMicros() - *startedAt) / 1000) : 0;
    startedAt_.reset();
    path_.clear();
    return VoiceResult{path, milliseconds};
}

void RecordVoiceRecorder::cancel()
{
    const QString path = path_;
    startedAt_.reset();
    path_.clear();
    release();
    deleteVoiceTemp(path);
}

void RecordVoiceRecorder::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    // The page is going: a recording nobody will stop is cancelled, not left on disk.
    cancel();
    input_.reset();
}

bool RecordVoiceRecorder::ensurePermission()
{
    if (disposed_ || !input_ || !input_->hasInput())
        return false;
    if (source_)
        return true;
    return input_->open() != nullptr; // opened and released at once
}

void RecordVoiceRecorder::onPcm(const QByteArray &block)
{
    if (!writer_ || !source_)
        return;
    // The level is the block's own, measured here; the encoding runs on the encoder's thread.
    lastDbfs_ = pcmBlockDbfs(block, source_->format().sample);
    writer_->write(block);
}

void RecordVoiceRecorder::onLevelTick()
{
    if (!isRecording())
        return;
    levelTimer_->start(kVoiceLevelPeriod);
    Q_EMIT levels(voiceLevelFromDbfs(lastDbfs_));
}

void RecordVoiceRecorder::release()
{
    levelTimer_->stop();
    source_.reset();
    writer_.reset();
}

} // namespace orvane::media

#include "moc_voice_recorder.cpp"
