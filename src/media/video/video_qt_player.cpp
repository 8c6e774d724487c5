#include "media/video/video_player.h"

#include "core/async/one_shot.h"
#include "core/base/debug_log.h"
#include "media/qt_media_load.h"

namespace orvane::media {
namespace {

class QtVideoPlayer final : public VideoPlayer
{
public:
    explicit QtVideoPlayer(bool sound)
    {
        qtmedia::Module *module = qtMedia();
        if (!module)
            return;
        player_ = module->player(sound);
        // The load's answer: the first status that says the media is there, or an error.
        player_->onStatus(
            [shot = loaded_, answer = answer_](qtmedia::PlayerStatus status) mutable {
                if (status == qtmedia::PlayerStatus::loaded) {
                    if (!shot.settled())
                        *answer = true;
                    shot.settle();
                } else if (status == qtmedia::PlayerStatus::invalid) {
                    shot.settle();
                }
            },
            false);
        player_->onError(
            [shot = loaded_](const QString &text) mutable {
                debugLog(QStringLiteral("video player: ") + text);
                shot.settle();
            },
            false);
    }

    ~QtVideoPlayer() override { release(); }

    QCoro::Task<bool> load(QString path) override
    {
        if (!player_)
            co_return false;
        player_->setSource(path);
        // The shot is a handle: it outlives this player if the player goes while we wait.
        const OneShot loaded = loaded_;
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
        if (player_)
            player_->setPosition(std::max<qint64>(0, positionMs));
    }
    qint64 positionMs() const override { return player_ ? player_->position() : 0; }
    bool playing() const override { return player_ && player_->playing(); }
    void setVideoOutput(QObject *output) override
    {
        if (player_)
            player_->setVideoOutput(output);
    }

    void release() override
    {
        *answer_ = false;
        loaded_.settle();
        // The player stops, lets go of its file and output, and goes from the event loop.
        player_.reset();
    }

private:
    std::unique_ptr<qtmedia::Player> player_;
    OneShot loaded_;
    std::shared_ptr<bool> answer_ = std::make_shared<bool>(false);
};

} // namespace

std::unique_ptr<VideoPlayer> createQtVideoPlayer(bool sound) { return std::make_unique<QtVideoPlayer>(sound); }

} // namespace orvane::media
