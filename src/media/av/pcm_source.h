#pragma once

#include "core/base/time_source.h"
#include "media/av/record_start_failure.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvane::media {

enum class PcmSample { UInt8, Int16, Int32, Float };

// Interleaved PCM as a capture delivers it.
struct PcmFormat
{
    int sampleRate = 0;
    int channels = 0;
    PcmSample sample = PcmSample::Int16;
    bool operator==(const PcmFormat &) const = default;
};

int pcmBytesPerSample(PcmSample sample);

// One running capture: delivers blocks of interleaved PCM in `format()` as they arrive, until
// it is destroyed (which releases the input).
class PcmSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual PcmFormat format() const = 0;

Q_SIGNALS:
    void pcm(QByteArray block);
};

// Where recordings take their sound from: the default microphone in the program, a WAV file
// in tests.
class PcmInputPort
{
public:
    virtual ~PcmInputPort() = default;
    // Whether an input device exists at all.
    virtual bool hasInput() const = 0;
    // Opens the input and starts capturing; null when it cannot be opened.
    virtual std::unique_ptr<PcmSource> open() = 0;
    // Why there is no input, or why the last open gave none.
    virtual RecordStartFailure failure() const = 0;
};

// The default audio input of the system (Qt Multimedia), asked for 16 kHz mono 16-bit and
// taking what the device offers when it cannot.
// The override's input while one is set.
std::unique_ptr<PcmInputPort> createDefaultPcmInput();

// Tests and benchmarks of the whole program have no microphone: while this is set, the
// program's recorders take their sound from the port `makeInput` makes and measure their clips
// on `clock` (the one the test's timers follow, so a WAV fed on them has the length measured).
struct PcmInputOverride
{
    std::function<std::unique_ptr<PcmInputPort>()> makeInput;
    Clock *clock = nullptr;
};
// Sets or (with none) clears the process's override; UI thread only.
void setPcmInputOverride(std::optional<PcmInputOverride> override);
// What the program's recorders measure clips on: the override's clock, else the monotonic one.
Clock &recordingClock();

} // namespace orvane::media
