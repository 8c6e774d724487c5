#include "media/voice_file_player.h"

#include "core/base/debug_log.h"
#include "media/voice_playback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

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
    QtVoicePlatformPlayer() : state_(std::make_shared<QtPlayerState>()), player_(new QMediaPlayer)
    {
        auto *output = new QAudioOutput(QMediaDevices::defaultAudioOutput(), player_);
        player_->setAudioOutput(output);
        // Queued: a handler may end this player, and the signals can fire inside setSource.
        std::weak_ptr<QtPlayerState> weak = state_;
        QObject::connect(
            player_, &QMediaPlayer::mediaStatusChanged, player_,
            [weak](QMediaPlayer::MediaStatus status) {
                const auto state = weak.lock();
                if (!state || status != QMediaPlayer::EndOfMedia)
                    return;
                state->completed = true;
                const auto completion = state->completion;
                if (completion)
                    completion();
            },
            Qt::QueuedConnection);
        QObject::connect(
            player_, &QMediaPlayer::errorOccurred, player_,
            [weak](QMediaPlayer::Error error, const QString &text) {
                const auto state = weak.lock();
                if (!state || error == QMediaPlayer::NoError)
                    return;
                debugLog(QStringLiteral("voice player: ") + text);
                const auto handler = state->error;
                if (handler)
                    handler(kVoicePlayFailedText);
            },
            Qt::QueuedConnection);
    }

    ~QtVoicePlatformPlayer() override
    {
        state_->completion = nullptr;
        state_->error = nullptr;
        if (player_) {
            QObject::disconnect(player_, nullptr, nullptr, nullptr);
            player_->stop();
            // Deleted from the event loop: this may run inside one of the player's own signals.
            player_->deleteLater();
        }
    }

    void setSource(const QString &path, const QString &mimeType) override
    {
        // Qt Multimedia reads the type from the content; it takes no type with the source.
        Q_UNUSED(mimeType);
        state_->completed = false;
        if (!player_)
            return;
        player_->setSource(QUrl::fromLocalFile(path));
        if (QMediaDevices::audioOutputs().isEmpty()) {
            debugLog(QStringLiteral("voice player: no audio output device"));
            std::weak_ptr<QtPlayerState> weak = state_;
            QTimer::singleShot(0, player_, [weak] {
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
    QPointer<QMediaPlayer> player_;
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
