#pragma once

#include "media/av/pcm_source.h"

#include <QByteArray>
#include <QFile>
#include <memory>

namespace orvane::media {

// Encodes PCM into AAC-LC (the "aac" encoder) in an MP4 container (.m4a) as it arrives,
// resampling to the output rate and mono first when the input differs. Writes through the
// file it is given, which it owns.
// The level of a block of interleaved PCM, in dBFS (root mean square; minus infinity for silence).
double pcmBlockDbfs(const QByteArray &pcm, PcmSample sample);

class AacM4aWriter
{
public:
    struct Settings
    {
        int sampleRate = 16000;
        int bitRate = 128000;
    };

    // Null when the encoder or the container cannot be set up.
    static std::unique_ptr<AacM4aWriter> create(std::unique_ptr<QFile> file, PcmFormat input, Settings settings);
    ~AacM4aWriter(); // closes the file, finished or not
    AacM4aWriter(const AacM4aWriter &) = delete;
    AacM4aWriter &operator=(const AacM4aWriter &) = delete;

    // Encodes a block of interleaved PCM in the input format; false on failure.
    bool write(const QByteArray &pcm);
    // Encodes what is left, writes the container's index and closes the file; false on failure.
    bool finish();

    // Level of the last block written, in dBFS (root mean square; minus infinity for silence).
    double lastBlockDbfs() const;

    struct State;

private:
    explicit AacM4aWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace orvane::media
