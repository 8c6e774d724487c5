/*
 * Plays one local video through Qt's QMediaPlayer. The player's signal handlers and a waiting load
 * share two things: a shot that says an answer exists, and a flag that holds it. The handlers
 * settle the shot when the media is loaded, found invalid or reports an error, and load then
 * returns the flag. Releasing settles it too, so a load still waiting ends with false. After
 * release the other calls do nothing.
 */
#include "media/video_player.h"

#include "core/async/one_shot.h"
#include "core/base/debug_log.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace orvane::media {
namespace {

class QtVideoPlayer final : public VideoPlayer
{
public:
    explicit QtVideoPlayer(bool sound) : player_(new QMediaPlayer)
    {
        // The audio output is a child of the player and is deleted with it. The default device is
        // read once, here; without sound no output is attached at all.
        if (sound)
            player_->setAudioOutput(new QAudioOutput(QMediaDevices::defaultAudioOutput(), player_));
        // The load's answer: the first status that says the media is there, or an error.
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, player_,
                         [shot = loaded_, answer = answer_](QMediaPlayer::MediaStatus status) mutable {
                             if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                                 // The first outcome wins: once an error or a release has settled
                                 // the shot, a late loaded status cannot turn the answer into
                                 // true.
                                 if (!shot.settled())
                                     *answer = true;
                                 shot.settle();
                             } else if (status == QMediaPlayer::InvalidMedia) {
                                 // The flag started as false, so settling alone makes load answer
                                 // false.
                                 shot.settle();
                             }
                         });
        QObject::connect(player_, &QMediaPlayer::errorOccurred, player_,
                         [shot = loaded_](QMediaPlayer::Error error, const QString &text) mutable {
                             // The signal can carry NoError, which must not end the wait.
                             if (error == QMediaPlayer::NoError)
                                 return;
                             debugLog(QStringLiteral("video player: ") + text);
                             shot.settle();
                         });
    }

    ~QtVideoPlayer() override { release(); }

    QCoro::Task<bool> load(QString path) override
    {
        if (!player_)
            co_return false;
        player_->setSource(QUrl::fromLocalFile(path));
        // The shot is a handle: it outlives this player if the player goes while we wait.
        const OneShot loaded = loaded_;
        // Held for the same reason as the shot: after the wait only locals are touched, never a
        // member.
        const std::shared_ptr<bool> answer = answer_;
        co_await loaded.wait();
        co_return *answer;
    }

    void play() override
    {
        if (player_)
            player_->play();
    }
    void pause() override
    {
        if (player_)
            player_->pause();
    }
    void seek(qint64 positionMs) override
    {
        // A negative position is raised to the start, so -250 seeks to 0.
        if (player_)
            player_->setPosition(std::max<qint64>(0, positionMs));
    }
    qint64 positionMs() const override { return player_ ? player_->position() : 0; }
    bool playing() const override { return player_ && player_->playbackState() == QMediaPlayer::PlayingState; }
    void setVideoOutput(QObject *output) override
    {
        if (player_)
            player_->setVideoOutput(output);
    }

    void release() override
    {
        *answer_ = false;
        // The flag is cleared before the shot settles, so a load woken by this reads false, even
        // if the media had loaded just before.
        loaded_.settle();
        if (!player_)
            return;
        QMediaPlayer *player = player_;
        // Cleared before the teardown, so a call that comes back in during it finds no player and
        // a second release stops at the check above.
        player_ = nullptr;
        // Cuts every connection from the player's signals, so stopping and emptying the source
        // below reach no handler.
        QObject::disconnect(player, nullptr, nullptr, nullptr);
        player->stop();
        player->setVideoOutput(static_cast<QObject *>(nullptr));
        player->setSource(QUrl());
        // From the event loop: this may run inside one of the player's own signals.
        player->deleteLater();
    }

private:
    // Created without a parent, so release has to delete it.
    QPointer<QMediaPlayer> player_;
    OneShot loaded_;
    // Shared with the status handler and with each waiting load, so it lives as long as the last
    // of them.
    std::shared_ptr<bool> answer_ = std::make_shared<bool>(false);
};

} // namespace

std::unique_ptr<VideoPlayer> createQtVideoPlayer(bool sound) { return std::make_unique<QtVideoPlayer>(sound); }

} // namespace orvane::media
