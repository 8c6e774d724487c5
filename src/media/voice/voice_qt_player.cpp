#include "media/voice/voice_file_player.h"

#include "core/base/debug_log.h"
#include "media/qt_media_load.h"
#include "media/voice/voice_playback.h"

#include <QObject>
#include <QTimer>

namespace orvane::media {
namespace {

// What the player's signals reach; outlives the player's deletion until the last queued
// signal has been handled.
struct QtPlayerState
{
    bool completed = false;
    std::function<void()> completion;
    std::function<void(QString)> error;
};

class QtVoicePlatformPlayer final : public VoicePlatformPlayer
{
public:
    QtVoicePlatformPlayer() : state_(std::make_shared<QtPlayerState>())
    {
        qtmedia::Module *module = qtMedia();
        if (!module)
            return;
        player_ = module->player(true);
        // Queued: a handler may end this player, and the signals can fire inside setSource.
        std::weak_ptr<QtPlayerState> weak = state_;
        player_->onStatus(
            [weak](qtmedia::PlayerStatus status) {
                const auto state = weak.lock();
                if (!state || status != qtmedia::PlayerStatus::ended)
                    return;
                state->completed = true;
                const auto completion = state->completion;
                if (completion)
                    completion();
            },
            true);
        player_->onError(
            [weak](const QString &text) {
                const auto state = weak.lock();
                if (!state)
                    return;
                debugLog(QStringLiteral("voice player: ") + text);
                const auto handler = state->error;
                if (handler)
                    handler(kVoicePlayFailedText);
            },
            true);
    }

    ~QtVoicePlatformPlayer() override
    {
        state_->completion = nullptr;
        state_->error = nullptr;
    }

    void setSource(const QString &path, const QString &mimeType) override
    {
        // Qt Multimedia reads the type from the content; it takes no type with the source.
        Q_UNUSED(mimeType);
        state_->completed = false;
        if (player_)
            player_->setSource(path);
        if (!player_ || !qtMedia()->hasAudioOutput()) {
            debugLog(QStringLiteral("voice player: no audio output device"));
            std::weak_ptr<QtPlayerState> weak = state_;
            QTimer::singleShot(0, &guard_, [weak] {
                const auto state = weak.lock();
                if (state && state->error)
                    state->error(kVoicePlayFailedText);
            });
        }
    }

    void resume() override
    {
        if (player_)
            player_->play();
    }

    void pause() override
    {
        if (player_)
            player_->pause();
    }

    void seekToStart() override
    {
        state_->completed = false;
        if (player_)
            player_->setPosition(0);
    }

    bool completed() const override { return state_->completed; }

    void setCompletionHandler(std::function<void()> handler) override { state_->completion = std::move(handler); }
    void setErrorHandler(std::function<void(QString)> handler) override { state_->error = std::move(handler); }

private:
    std::shared_ptr<QtPlayerState> state_;
    std::unique_ptr<qtmedia::Player> player_;
    QObject guard_; // the context of the no-device report: it goes with this player
};

} // namespace

std::unique_ptr<VoicePlatformPlayer> createQtVoicePlatformPlayer()
{
    // The GStreamer backend copes without an audio device; the other one may not.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    return std::make_unique<QtVoicePlatformPlayer>();
}

} // namespace orvane::media
