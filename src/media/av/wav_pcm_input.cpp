/*
 * Loads a whole WAV file into memory and replays its samples in timed blocks as a capture source.
 * open() parses the file with readWav and hands format and samples to a WavPcmSource, which starts
 * its timer on construction; each tick emits one block and starts the timer again until the
 * samples run out. The two free functions at the end work the other way, making sine samples and
 * wrapping samples in a WAV header.
 */
#include "media/av/wav_pcm_input.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <optional>

namespace orvane::media {
namespace {

constexpr std::chrono::milliseconds kWavBlock{20};

struct WavData
{
    PcmFormat format;
    QByteArray pcm;
};

// No bounds check here: readWav makes sure the chunk holds the bytes before it reads them.
quint16 le16(const QByteArray &bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }
quint32 le32(const QByteArray &bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

std::optional<WavData> readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<PcmFormat> format;
    std::optional<QByteArray> pcm;
    qsizetype at = 12;
    // Walks the chunks in file order, skipping unknown ones; a tail shorter than a chunk header is
    // ignored, and a repeated chunk replaces the earlier one.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = le32(bytes, at + 4);
        const qsizetype body = at + 8;
        // Subtracting keeps the test free of overflow; a chunk claiming more than the file holds
        // rejects the whole file.
        if (size > bytes.size() - body)
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            quint16 tag = le16(bytes, body);
            if (tag == 0xFFFE && size >= 26) // extensible: the sub-format's tag
                tag = le16(bytes, body + 24);
            const int channels = le16(bytes, body + 2);
            // A rate above the int range turns negative and is refused by the range test below.
            const int rate = static_cast<int>(le32(bytes, body + 4));
            const int bits = le16(bytes, body + 14);
            PcmSample sample;
            if (tag == 1 && bits == 8)
                sample = PcmSample::UInt8;
            else if (tag == 1 && bits == 16)
                sample = PcmSample::Int16;
            else if (tag == 1 && bits == 32)
                sample = PcmSample::Int32;
            else if (tag == 3 && bits == 32)
                sample = PcmSample::Float;
            else
                return std::nullopt;
            if (channels <= 0 || channels > 8 || rate <= 0 || rate > 384000)
                return std::nullopt;
            format = PcmFormat{rate, channels, sample};
        } else if (id == "data") {
            pcm = bytes.mid(body, size);
        }
        // Chunks start at even offsets: a 5-byte body takes 6 bytes, the last one padding.
        at = body + size + (size & 1);
    }
    if (!format || !pcm)
        return std::nullopt;
    return WavData{*format, *pcm};
}

class WavPcmSource final : public PcmSource
{
public:
    WavPcmSource(WavData data, TimerSource &timers) : data_(std::move(data))
    {
        const qsizetype frame = qsizetype(data_.format.channels) * pcmBytesPerSample(data_.format.sample);
        // Multiplies before dividing: 48000 Hz with 4-byte frames gives 4 * 48000 * 20 / 1000 =
        // 3840 bytes. The lower bound of one frame matters at tiny rates, where a zero block size
        // would keep deliver() from ever moving on.
        blockBytes_ = std::max<qsizetype>(frame, frame * data_.format.sampleRate * kWavBlock.count() / 1000);
        timer_ = timers.createTimer([this] { deliver(); });
        // The first block comes one interval after construction, which leaves the caller of open()
        // time to connect to the signal.
        timer_->start(kWavBlock);
    }

    PcmFormat format() const override { return data_.format; }

private:
    void deliver()
    {
        if (at_ >= data_.pcm.size())
            return;
        const QByteArray block = data_.pcm.mid(at_, blockBytes_);
        at_ += block.size();
        if (at_ < data_.pcm.size())
            timer_->start(kWavBlock);
        // Emitted last, with the offset and timer already up to date and no member touched
        // afterwards.
        Q_EMIT pcm(block);
    }

    WavData data_;
    qsizetype blockBytes_ = 0;
    qsizetype at_ = 0;
    std::unique_ptr<Timer> timer_;
};

} // namespace

WavPcmInputPort::WavPcmInputPort(QString path, TimerSource &timers) : path_(std::move(path)), timers_(timers) {}

bool WavPcmInputPort::hasInput() const { return QFileInfo(path_).isFile(); }

RecordStartFailure WavPcmInputPort::failure() const
{
    return hasInput() ? RecordStartFailure::other : RecordStartFailure::noInputDevice;
}

std::unique_ptr<PcmSource> WavPcmInputPort::open()
{
    std::optional<WavData> data = readWav(path_);
    if (!data)
        return nullptr;
    ++opened_;
    return std::make_unique<WavPcmSource>(std::move(*data), timers_);
}

QByteArray pcm16WavBytes(const std::vector<qint16> &samples, int sampleRate, int channels)
{
    const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray out;
    out.reserve(44 + qsizetype(dataBytes));
    auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    out.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: 960 samples give 1920 data
    // bytes and a size of 1956.
    put32(36 + dataBytes);
    out.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(static_cast<quint16>(channels));
    put32(static_cast<quint32>(sampleRate));
    put32(static_cast<quint32>(sampleRate * channels * 2));
    put16(static_cast<quint16>(channels * 2));
    put16(16);
    out.append("data");
    put32(dataBytes);
    for (qint16 s : samples)
        put16(static_cast<quint16>(s));
    return out;
}

std::vector<qint16> toneSamples(double seconds, double hertz, double amplitude, int sampleRate, int channels)
{
    const auto frames = static_cast<qsizetype>(std::llround(seconds * sampleRate));
    std::vector<qint16> out;
    out.reserve(size_t(frames * channels));
    for (qsizetype i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * hertz * double(i) / sampleRate);
        // Clamping first makes an amplitude above 1 flatten at 32767 instead of overflowing
        // qint16.
        const auto s = static_cast<qint16>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        for (int c = 0; c < channels; ++c)
            out.push_back(s);
    }
    return out;
}

} // namespace orvane::media
