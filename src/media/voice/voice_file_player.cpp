/*
 * Plays a voice file through a platform player that is created on the first open and reused for
 * later ones. The callbacks live in a shared block that exists from construction, so they can be
 * set before any open. The platform's handlers hold that block weakly and look up the current
 * callback at each event. Disposing empties the block and drops the platform player; the next open
 * builds a new one.
 */
#include "media/voice/voice_file_player.h"

namespace orvane::media {

QString voiceMimeTypeForPath(const QString &path)
{
    // The dot has to be among the four characters: "note.M4A" gives ".m4a" and matches, while
    // "note.flac" gives "flac" and falls through to the empty type.
    const QString tail = path.right(4).toLower();
    if (tail == QLatin1String(".m4a") || tail == QLatin1String(".aac") || tail == QLatin1String(".mp4"))
        return QStringLiteral("audio/mp4");
    if (tail == QLatin1String(".mp3"))
        return QStringLiteral("audio/mpeg");
    if (tail == QLatin1String(".wav"))
        return QStringLiteral("audio/wav");
    return {};
}

AudioplayersVoiceFilePlayer::AudioplayersVoiceFilePlayer(VoicePlatformPlayerFactory factory)
    : factory_(std::move(factory)), callbacks_(std::make_shared<Callbacks>())
{
}

AudioplayersVoiceFilePlayer::~AudioplayersVoiceFilePlayer() { dispose(); }

void AudioplayersVoiceFilePlayer::open(const QString &path)
{
    if (!platform_) {
        platform_ = factory_ ? factory_() : nullptr;
        // With no factory, or one that returns null, nothing is opened and no callback runs; the
        // next open tries again.
        if (!platform_)
            return;
        // Subscribed once per platform player; the handlers read the current callbacks, so
        // a callback set later (or dropped) takes effect at once. A callback may dispose
        // this player: it is copied before the call.
        std::weak_ptr<Callbacks> weak = callbacks_;
        platform_->setCompletionHandler([weak] {
            const auto callbacks = weak.lock();
            if (!callbacks)
                return;
            const auto ended = callbacks->ended;
            if (ended)
                ended();
        });
        platform_->setErrorHandler([weak](QString text) {
            const auto callbacks = weak.lock();
            if (!callbacks)
                return;
            const auto error = callbacks->error;
            if (error)
                error(std::move(text));
        });
    }
    // Comes after both handlers are attached, so a report caused by this source has somewhere to
    // go.
    platform_->setSource(path, voiceMimeTypeForPath(path));
}

void AudioplayersVoiceFilePlayer::play()
{
    if (!platform_)
        return;
    // Rewinding applies only after a playback that reached the end; after a pause, resume goes on
    // from where it stopped.
    if (platform_->completed())
        platform_->seekToStart();
    platform_->resume();
}

void AudioplayersVoiceFilePlayer::pause()
{
    if (platform_)
        platform_->pause();
}

void AudioplayersVoiceFilePlayer::setOnEnded(std::function<void()> callback)
{
    callbacks_->ended = std::move(callback);
}

void AudioplayersVoiceFilePlayer::setOnError(std::function<void(QString)> callback)
{
    callbacks_->error = std::move(callback);
}

void AudioplayersVoiceFilePlayer::dispose()
{
    // The callbacks go first, so nothing the platform player reports while it is destroyed reaches
    // the owner. The block itself stays, and callbacks set afterwards work with the next open.
    callbacks_->ended = nullptr;
    callbacks_->error = nullptr;
    platform_.reset();
}

std::unique_ptr<VoiceFilePlayer> createVoiceFilePlayer()
{
    return std::make_unique<AudioplayersVoiceFilePlayer>(&createQtVoicePlatformPlayer);
}

} // namespace orvane::media
