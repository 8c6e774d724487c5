// A minute of voice recorded the way the composer records it (PCM from a WAV input in 20 ms
// blocks, queued to the encoder's thread as it arrives), then the clip probed for its length.
// Reports the longest UI-thread time spent on one 80 ms block of sound and the probe's time.
// The stop waits for what is still queued: here the whole minute arrives at once, so it
// measures the encoder, not a real stop, where the queue holds a block or two.
#include "media/av/av_probe.h"
#include "media/av/voice_recorder.h"
#include "media/av/wav_pcm_input.h"
#include "media_bench_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace orvane::media {
namespace {

// The bench's own time: timers fire only when it is stepped, so each 80 ms of sound is
// delivered, encoded and timed as one block.
class SteppedTime final : public Clock, public TimerSource
{
public:
    Instant nowMicros() const override { return now_; }

    std::unique_ptr<Timer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<SteppedTimer>(this, std::move(onTimeout));
    }

    void advance(std::chrono::milliseconds by)
    {
        const Instant target = now_ + Instant(by.count()) * 1000;
        while (!due_.empty() && due_.begin()->first.first <= target) {
            auto it = due_.begin();
            SteppedTimer *timer = it->second;
            now_ = std::max(now_, it->first.first);
            due_.erase(it);
            timer->fire();
        }
        now_ = target;
    }

private:
    class SteppedTimer final : public Timer
    {
    public:
        SteppedTimer(SteppedTime *time, std::function<void()> fire) : time_(time), fire_(std::move(fire)) {}
        ~SteppedTimer() override { stop(); }
        void start(std::chrono::milliseconds delay) override
        {
            stop();
            key_ = {time_->now_ + Instant(delay.count()) * 1000, ++time_->order_};
            time_->due_[*key_] = this;
        }
        void stop() override
        {
            if (key_)
                time_->due_.erase(*key_);
            key_.reset();
        }
        bool isActive() const override { return key_.has_value(); }
        void fire()
        {
            key_.reset();
            auto fire = fire_; // the callback may destroy this timer
            fire();
        }

    private:
        SteppedTime *time_;
        std::function<void()> fire_;
        std::optional<std::pair<Instant, quint64>> key_;
    };

    Instant now_ = 1'700'000'000'000'000;
    quint64 order_ = 0;
    std::map<std::pair<Instant, quint64>, SteppedTimer *> due_;
};

// A voice-like minute: a 180 Hz tone whose loudness rises and falls about three times a
// second, with short pauses.
QByteArray voiceBenchWav(int sampleRate, int channels)
{
    std::vector<qint16> samples = toneSamples(60, 180, 0.6, sampleRate, channels);
    const std::size_t frames = samples.size() / std::size_t(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        const double envelope = std::max(0.0, std::sin(2 * M_PI * 1.5 * t));
        for (int c = 0; c < channels; ++c) {
            qint16 &sample = samples[i * std::size_t(channels) + std::size_t(c)];
            sample = qint16(std::lround(sample * envelope));
        }
    }
    return pcm16WavBytes(samples, sampleRate, channels);
}

// Arguments: the input's sample rate and channels (16 kHz mono needs no resampling; 48 kHz
// stereo is what many devices give).
void BM_RecordAMinuteOfVoiceThenProbeIt(benchmark::State &state)
{
    bench::benchApp();
    const int sampleRate = int(state.range(0));
    const int channels = int(state.range(1));
    QTemporaryDir folder;
    const QString wav = folder.filePath(QStringLiteral("voice.wav"));
    {
        QFile file(wav);
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(voiceBenchWav(sampleRate, channels)) <= 0) {
            state.SkipWithError("the voice WAV cannot be written");
            return;
        }
    }

    std::vector<double> blockMs;
    double longestStopMs = 0;
    double longestProbeMs = 0;
    qint64 clipBytes = 0;
    int probedSeconds = 0;
    for (auto _ : state) {
        SteppedTime time;
        RecordVoiceRecorder recorder(std::make_shared<WavPcmInputPort>(wav, time), time, time);
        const std::optional<QString> path = recorder.start();
        if (!path) {
            state.SkipWithError("the recorder does not start");
            return;
        }
        QElapsedTimer watch;
        for (int i = 0; i < 60000 / int(kVoiceLevelPeriod.count()); ++i) {
            watch.start();
            time.advance(kVoiceLevelPeriod);
            blockMs.push_back(double(watch.nsecsElapsed()) / 1e6);
        }
        watch.start();
        const VoiceResult result = recorder.stop();
        longestStopMs = std::max(longestStopMs, double(watch.nsecsElapsed()) / 1e6);
        clipBytes = QFile(result.path).size();

        watch.start();
        const AvProbeResult probed = bench::benchRun(probeVideoAtPath(QStringLiteral("voice.m4a"), result.path));
        longestProbeMs = std::max(longestProbeMs, double(watch.nsecsElapsed()) / 1e6);
        probedSeconds = probed.durationSeconds;
        deleteVoiceTemp(result.path);
    }
    // The longest block is what the goal is about; the 99th percentile tells a slow encoder
    // from a machine that took the thread away once.
    std::sort(blockMs.begin(), blockMs.end());
    double blockSumMs = 0;
    for (double ms : blockMs)
        blockSumMs += ms;
    state.counters["block_max_ms"] = blockMs.empty() ? 0 : blockMs.back();
    state.counters["block_p99_ms"] = blockMs.empty() ? 0 : blockMs[blockMs.size() * 99 / 100];
    state.counters["block_mean_ms"] = blockMs.empty() ? 0 : blockSumMs / double(blockMs.size());
    state.counters["stop_max_ms"] = longestStopMs;
    state.counters["probe_max_ms"] = longestProbeMs;
    state.counters["clip_KiB"] = double(clipBytes) / 1024;
    state.counters["probed_s"] = probedSeconds;
    if (probedSeconds != 60)
        state.SkipWithError("the probe does not read the minute back");
}
BENCHMARK(BM_RecordAMinuteOfVoiceThenProbeIt)
    ->Args({16000, 1})
    ->Args({48000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace orvane::media
