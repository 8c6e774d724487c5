#pragma once

#include "core/base/time_source.h"
#include "media/av/pcm_source.h"

#include <QObject>
#include <chrono>
#include <QString>
#include <limits>
#include <memory>
#include <optional>

namespace orvane::media {

class AacM4aWriter;
class VoiceEncodeThread;

// A finished recording: its file ("" when none is known) and its length.
struct VoiceResult
{
    QString path;
    qint64 milliseconds = 0;
    bool operator==(const VoiceResult &) const = default;
};

inline constexpr int kVoiceSampleRate = 16000;
inline constexpr int kVoiceBitRate = 128000;
inline constexpr std::chrono::milliseconds kVoiceLevelPeriod{80};

// Whole seconds of a clip: 0 below 1000 ms (too short to send), else durationSecondsOf, at most 60.
int voiceDurationSeconds(qint64 milliseconds);
// Input level 0..1 of an amplitude in dBFS: (dBFS + 50) / 40, clamped; NaN gives 0.
double voiceLevelFromDbfs(double dbfs);
// Deletes the file when the path is not empty and it exists; never fails.
void deleteVoiceTemp(const QString &path);

// Records voice clips from a PCM input into AAC-LC .m4a files (16 kHz mono, 128 kbit/s),
// encoding as the sound arrives. Each recording is a new file "v_" + microseconds + ".m4a"
// in the private temporary folder. Runs on the UI thread.
class RecordVoiceRecorder : public QObject
{
    Q_OBJECT
public:
    // `clock` measures the clips; `timers` paces `levels`.
    explicit RecordVoiceRecorder(std::shared_ptr<PcmInputPort> input, Clock &clock = monotonicClock(),
                                 TimerSource &timers = systemTimers(), QObject *parent = nullptr);
    ~RecordVoiceRecorder() override;

    // The new recording's path, or none when the input is missing or anything fails (no file
    // is left then; `startFailure` says why).
    std::optional<QString> start();
    // Why the last start gave no recording.
    RecordStartFailure startFailure() const { return startFailure_; }
    // Ends the recording and closes its file: "" and 0 ms when none was started.
    VoiceResult stop();
    // Ends the recording and deletes its file.
    void cancel();
    // Releases the input; a recording still running is cancelled and its file deleted.
    void dispose();
    // Whether an input device exists and opens (there is no permission to ask on Linux).
    bool ensurePermission();

    bool isRecording() const { return startedAt_.has_value(); }

Q_SIGNALS:
    // Every 80 ms while recording: the level of the last block of sound.
    void levels(double level);

private:
    void onPcm(const QByteArray &block);
    void onLevelTick();
    void release();

    std::shared_ptr<PcmInputPort> input_;
    Clock &clock_;
    std::unique_ptr<PcmSource> source_;
    std::unique_ptr<VoiceEncodeThread> writer_;
    double lastDbfs_ = std::numeric_limits<double>::quiet_NaN();
    std::unique_ptr<Timer> levelTimer_;
    std::optional<Instant> startedAt_;
    QString path_;
    RecordStartFailure startFailure_ = RecordStartFailure::other;
    bool disposed_ = false;
};

} // namespace orvane::media
