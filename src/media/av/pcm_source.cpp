/*
 * Turns the system's audio input into blocks of PCM and picks the input and clock that recorders
 * use. The default port asks the media module for a capture and wraps it in a source, which from
 * then on emits a signal for each non-empty read of the device. A process-wide override can
 * replace the port, the clock or both. It is looked up at each call, so a port made earlier is not
 * changed by setting it.
 */
#include "media/av/pcm_source.h"

#include "media/qt_media_load.h"

#include <QIODevice>
#include <QPointer>
#include <optional>

namespace orvane::media {

// Counts one channel's sample: a stereo Float frame takes 2 * 4 = 8 bytes.
int pcmBytesPerSample(PcmSample sample)
{
    switch (sample) {
    case PcmSample::UInt8:
        return 1;
    case PcmSample::Int16:
        return 2;
    case PcmSample::Int32:
    case PcmSample::Float:
        return 4;
    }
    return 2;
}

namespace {

PcmSample pcmSampleOf(qtmedia::AudioCapture::Sample sample)
{
    switch (sample) {
    case qtmedia::AudioCapture::Sample::uint8:
        return PcmSample::UInt8;
    case qtmedia::AudioCapture::Sample::int16:
        return PcmSample::Int16;
    case qtmedia::AudioCapture::Sample::int32:
        return PcmSample::Int32;
    case qtmedia::AudioCapture::Sample::float32:
        return PcmSample::Float;
    }
    return PcmSample::Int16;
}

class QtPcmSource final : public PcmSource
{
public:
    explicit QtPcmSource(const qtmedia::AudioCapture &capture)
        : owner_(capture.owner), io_(capture.device),
          format_{capture.sampleRate, capture.channels, pcmSampleOf(capture.sample)}
    {
        // Takes all that has gathered since the last signal, so block lengths vary.
        connect(io_, &QIODevice::readyRead, this, [this] {
            const QByteArray block = io_->readAll();
            if (!block.isEmpty())
                Q_EMIT pcm(block);
        });
    }
    // Stops the capture and frees the device.
    ~QtPcmSource() override { delete owner_.data(); }

    PcmFormat format() const override { return format_; }

private:
    // Becomes null if the owner is deleted elsewhere first, and the destructor's delete then does
    // nothing.
    QPointer<QObject> owner_;
    QIODevice *io_; // owned by owner_
    PcmFormat format_;
};

RecordStartFailure pcmRecordFailureOf(qtmedia::AudioCapture::Failure failure)
{
    switch (failure) {
    case qtmedia::AudioCapture::Failure::noDevice:
        return RecordStartFailure::noInputDevice;
    case qtmedia::AudioCapture::Failure::refused:
        return RecordStartFailure::refused;
    case qtmedia::AudioCapture::Failure::none:
    case qtmedia::AudioCapture::Failure::format:
        break;
    }
    return RecordStartFailure::other;
}

class QtPcmInputPort final : public PcmInputPort
{
public:
    bool hasInput() const override { return qtMedia() && qtMedia()->hasAudioInput(); }

    std::unique_ptr<PcmSource> open() override
    {
        qtmedia::Module *module = qtMedia();
        if (!module)
            return nullptr;
        // Ask for what the clip is made of, so nothing needs resampling; the device's own
        // format when it cannot give that.
        const qtmedia::AudioCapture capture = module->openAudioInput(16000, 1);
        if (!capture.owner || !capture.device) {
            // Kept because the capture that carries the reason is gone by the time failure() is
            // asked.
            lastFailure_ = pcmRecordFailureOf(capture.failure);
            return nullptr;
        }
        return std::make_unique<QtPcmSource>(capture);
    }

    RecordStartFailure failure() const override
    {
        // The module and the device are checked afresh and outrank the stored reason, which a
        // later successful open does not reset.
        if (!qtMedia())
            return RecordStartFailure::audioSystemUnavailable;
        if (!qtMedia()->hasAudioInput())
            return RecordStartFailure::noInputDevice;
        return lastFailure_;
    }

private:
    RecordStartFailure lastFailure_ = RecordStartFailure::other;
};

std::optional<PcmInputOverride> &inputOverride()
{
    static std::optional<PcmInputOverride> current;
    return current;
}

} // namespace

std::unique_ptr<PcmInputPort> createDefaultPcmInput()
{
    // An override with an empty makeInput still gets the Qt port, so it may replace the clock
    // alone.
    if (const auto &override = inputOverride(); override && override->makeInput)
        return override->makeInput();
    return std::make_unique<QtPcmInputPort>();
}

void setPcmInputOverride(std::optional<PcmInputOverride> override) { inputOverride() = std::move(override); }

Clock &recordingClock()
{
    // The clock is borrowed: it must outlive whoever keeps the returned reference, even after the
    // override is cleared.
    const auto &override = inputOverride();
    return override && override->clock ? *override->clock : monotonicClock();
}

} // namespace orvane::media

#include "moc_pcm_source.cpp"
