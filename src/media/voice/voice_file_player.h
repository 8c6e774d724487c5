#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace orvane::media {

// Plays one local voice file; each bubble that plays owns one and disposes it.
class VoiceFilePlayer
{
public:
    virtual ~VoiceFilePlayer() = default;

    // Loads the file; the previous file, if any, is replaced.
    virtual void open(const QString &path) = 0;
    // Starts or resumes; after the end of the file it starts again from the beginning.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Called once each time playback reaches the end of the file.
    virtual void setOnEnded(std::function<void()> callback) = 0;
    // Called with a user text ("播放失败") when the file cannot be played or no output device
    // exists; always from the event loop, never from inside open/play.
    virtual void setOnError(std::function<void(QString)> callback) = 0;
    // Releases the platform player and drops the callbacks; play and pause then do nothing
    // until the next open.
    virtual void dispose() = 0;
};

// The platform's audio playback facility, behind a port so tests run without a sound device.
class VoicePlatformPlayer
{
public:
    virtual ~VoicePlatformPlayer() = default;

    // `mimeType` may be empty.
    virtual void setSource(const QString &path, const QString &mimeType) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void seekToStart() = 0;
    // Whether the last playback ran to the end of the file.
    virtual bool completed() const = 0;
    // Handlers are called from the event loop.
    virtual void setCompletionHandler(std::function<void()> handler) = 0;
    virtual void setErrorHandler(std::function<void(QString)> handler) = 0;
};

using VoicePlatformPlayerFactory = std::function<std::unique_ptr<VoicePlatformPlayer>()>;

// The MIME type given with a file, from the last four characters of its name (any case):
// ".m4a", ".aac", ".mp4" → "audio/mp4", ".mp3" → "audio/mpeg", ".wav" → "audio/wav", else "".
QString voiceMimeTypeForPath(const QString &path);

// The player: creates its platform player on the first open.
class AudioplayersVoiceFilePlayer final : public VoiceFilePlayer
{
public:
    explicit AudioplayersVoiceFilePlayer(VoicePlatformPlayerFactory factory);
    ~AudioplayersVoiceFilePlayer() override;

    void open(const QString &path) override;
    void play() override;
    void pause() override;
    void setOnEnded(std::function<void()> callback) override;
    void setOnError(std::function<void(QString)> callback) override;
    void dispose() override;

private:
    VoicePlatformPlayerFactory factory_;
    std::unique_ptr<VoicePlatformPlayer> platform_;
    // Shared with the platform handlers, so a callback replaced or dropped is seen at once.
    struct Callbacks
    {
        std::function<void()> ended;
        std::function<void(QString)> error;
    };
    std::shared_ptr<Callbacks> callbacks_;
};

// Qt Multimedia (QMediaPlayer + QAudioOutput on the default output device).
std::unique_ptr<VoicePlatformPlayer> createQtVoicePlatformPlayer();

// A new player over Qt Multimedia.
std::unique_ptr<VoiceFilePlayer> createVoiceFilePlayer();

} // namespace orvane::media
