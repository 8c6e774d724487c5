#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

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
};

// The default audio input of the system (Qt Multimedia), asked for 16 kHz mono 16-bit and
// taking what the device offers when it cannot.
std::unique_ptr<PcmInputPort> createDefaultPcmInput();

} // namespace orvane::media
