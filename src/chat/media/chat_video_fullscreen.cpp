#include "chat/media/chat_video_fullscreen.h"

#include "media/video/video_landing.h"

namespace orvane {

ChatVideoFullscreen::ChatVideoFullscreen(VideoFullscreenRequest request, QObject *parent)
    : QObject(parent), request_(std::move(request))
{
}

ChatVideoFullscreen::~ChatVideoFullscreen()
{
    // The picture's output goes with the page: nothing may draw into it after this.
    if (loadingPlayer_)
        loadingPlayer_->release();
    if (player_)
        player_->release();
}

void ChatVideoFullscreen::fail()
{
    loading_ = false;
    failed_ = true;
    Q_EMIT changed();
}

QCoro::Task<void> ChatVideoFullscreen::start()
{
    if (starting_ || ready_ || closing_)
        co_return;
    QPointer<ChatVideoFullscreen> self(this);
    starting_ = true;
    loading_ = true;
    failed_ = false;
    Q_EMIT changed();
    // An address the file host would not serve, or one that names a local file or data,
    // never reaches the cache or a player.
    if (!media::videoUrlPlayable(request_.url) || !request_.land || !request_.players) {
        starting_ = false;
        fail();
        co_return;
    }
    auto landing = request_.land();
    const std::optional<QString> path = co_await landing;
    if (!self)
        co_return;
    if (closing_ || !path) {
        starting_ = false;
        if (!closing_)
            fail();
        co_return;
    }
    std::shared_ptr<media::VideoPlayer> player(request_.players());
    if (!player) {
        starting_ = false;
        fail();
        co_return;
    }
    loadingPlayer_ = player;
    player->setVideoOutput(output_);
    auto load = player->load(*path);
    const bool loaded = co_await load;
    if (!self || closing_) {
        player->release();
        if (self) {
            loadingPlayer_.reset();
            starting_ = false;
        }
        co_return;
    }
    loadingPlayer_.reset();
    starting_ = false;
    if (!loaded) {
        player->release();
        fail();
        co_return;
    }
    if (request_.startMs > 0)
        player->seek(request_.startMs);
    if (request_.autoplay)
        player->play();
    player_ = std::move(player);
    ready_ = true;
    playing_ = request_.autoplay;
    loading_ = false;
    Q_EMIT changed();
}

void ChatVideoFullscreen::toggle()
{
    if (!player_ || !ready_ || closing_)
        return;
    // The player's own state: a video that ran to its end has stopped by itself.
    const bool wasPlaying = player_->playing();
    if (wasPlaying)
        player_->pause();
    else
        player_->play();
    playing_ = !wasPlaying;
    Q_EMIT changed();
}

std::optional<VideoFullscreenResult> ChatVideoFullscreen::close()
{
    if (closing_)
        return std::nullopt;
    closing_ = true;
    VideoFullscreenResult result;
    if (player_) {
        result.positionMs = std::max<qint64>(0, player_->positionMs());
        result.playing = player_->playing();
        player_->pause();
    }
    Q_EMIT changed();
    return result;
}

} // namespace orvane

#include "moc_chat_video_fullscreen.cpp"
