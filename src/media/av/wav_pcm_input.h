#pragma once

#include "core/base/time_source.h"
#include "media/av/pcm_source.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace orvane::media {

// A capture input that plays a WAV file (16-bit, 32-bit or float PCM) as if it were a
// microphone: every 20 ms on `timers` it delivers the next 20 ms of the file, and after its
// end nothing more. For tests and benchmarks, which have no sound device.
class WavPcmInputPort final : public PcmInputPort
{
public:
    WavPcmInputPort(QString path, TimerSource &timers);

    bool hasInput() const override;
    std::unique_ptr<PcmSource> open() override;
    // A missing file is a missing microphone; a file that does not read is any other failure.
    RecordStartFailure failure() const override;
    int opened() const { return opened_; } // captures started so far

private:
    QString path_;
    TimerSource &timers_;
    int opened_ = 0;
};

// A 16-bit PCM WAV file's bytes for the given interleaved samples.
QByteArray pcm16WavBytes(const std::vector<qint16> &samples, int sampleRate, int channels);

// `seconds` of a sine tone (amplitude is a fraction of full scale; 0 gives silence), the same
// on every channel.
std::vector<qint16> toneSamples(double seconds, double hertz, double amplitude, int sampleRate, int channels);

} // namespace orvane::media
