#include "media/av/pcm_source.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <optional>

namespace orvane::media {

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

std::optional<PcmSample> pcmSampleOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return PcmSample::UInt8;
    case QAudioFormat::Int16:
        return PcmSample::Int16;
    case QAudioFormat::Int32:
        return PcmSample::Int32;
    case QAudioFormat::Float:
        return PcmSample::Float;
    default:
        return std::nullopt;
    }
}

class QtPcmSource final : public PcmSource
{
public:
    QtPcmSource(const QAudioDevice &device, const QAudioFormat &format, PcmFormat pcmFormat)
        : audio_(device, format), format_(pcmFormat)
    {
    }
    ~QtPcmSource() override { audio_.stop(); }

    bool begin()
    {
        io_ = audio_.start();
        if (!io_ || audio_.error() != QAudio::NoError)
            return false;
        connect(io_, &QIODevice::readyRead, this, [this] {
            const QByteArray block = io_->readAll();
            if (!block.isEmpty())
                Q_EMIT pcm(block);
        });
        return true;
    }

    PcmFormat format() const override { return format_; }

private:
    QAudioSource audio_;
    PcmFormat format_;
    QIODevice *io_ = nullptr; // owned by audio_
};

class QtPcmInputPort final : public PcmInputPort
{
public:
    bool hasInput() const override { return !QMediaDevices::defaultAudioInput().isNull(); }

    std::unique_ptr<PcmSource> open() override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return nullptr;
        // Ask for what the clip is made of, so nothing needs resampling; take the device's
        // own format when it cannot give that.
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        const std::optional<PcmSample> sample = pcmSampleOf(format.sampleFormat());
        if (!sample || format.sampleRate() <= 0 || format.channelCount() <= 0)
            return nullptr;
        auto source = std::make_unique<QtPcmSource>(device, format,
                                                    PcmFormat{format.sampleRate(), format.channelCount(), *sample});
        if (!source->begin())
            return nullptr;
        return source;
    }
};

std::optional<PcmInputOverride> &inputOverride()
{
    static std::optional<PcmInputOverride> current;
    return current;
}

} // namespace

std::unique_ptr<PcmInputPort> createDefaultPcmInput()
{
    if (const auto &override = inputOverride(); override && override->makeInput)
        return override->makeInput();
    return std::make_unique<QtPcmInputPort>();
}

void setPcmInputOverride(std::optional<PcmInputOverride> override) { inputOverride() = std::move(override); }

Clock &recordingClock()
{
    const auto &override = inputOverride();
    return override && override->clock ? *override->clock : monotonicClock();
}

} // namespace orvane::media
