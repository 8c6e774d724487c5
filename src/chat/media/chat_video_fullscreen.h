#pragma once

#include "media/video/video_player.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What the fullscreen player hands back when it closes itself: where the player stood and
// whether it was playing.
struct VideoFullscreenResult
{
    qint64 positionMs = 0;
    bool playing = false;
    bool operator==(const VideoFullscreenResult &) const = default;
};

// A local file of the video, or none when it cannot be had.
using VideoLanding = std::function<QCoro::Task<std::optional<QString>>()>;

// What opening the fullscreen player needs: the message's address, how its file is landed,
// what plays it, where to start and whether to start playing.
struct VideoFullscreenRequest
{
    QString url;
    VideoLanding land;
    media::VideoPlayerFactory players;
    qint64 startMs = 0;
    bool autoplay = false;
};

// The fullscreen player's state: it lands the file, starts a player at the start position
// (playing when asked), plays and pauses on request and hands back the player's position
// when it closes. Only http and https addresses are ever landed; anything else fails
// unopened. A player that finishes loading after closing began, or after this is gone, is
// released at once.
class ChatVideoFullscreen : public QObject
{
    Q_OBJECT
public:
    explicit ChatVideoFullscreen(VideoFullscreenRequest request, QObject *parent = nullptr);
    ~ChatVideoFullscreen() override;

    // Where the kept player draws its picture (set before start; none for no picture).
    void setVideoOutput(QObject *output) { output_ = output; }

    // Lands the file and starts a player; also the retry after a failed start. Nothing while
    // a start runs, once ready or once closing.
    QCoro::Task<void> start();
    // Plays or pauses; nothing while no player is ready.
    void toggle();
    // The result to close with, once: none when closing began already.
    std::optional<VideoFullscreenResult> close();

    bool loading() const { return loading_; }
    bool ready() const { return ready_; }
    bool playing() const { return playing_; }
    bool failed() const { return failed_; }
    bool closing() const { return closing_; }
    const VideoFullscreenRequest &request() const { return request_; }

Q_SIGNALS:
    void changed();

private:
    void fail();

    VideoFullscreenRequest request_;
    QPointer<QObject> output_;
    std::shared_ptr<media::VideoPlayer> player_;
    // The player being loaded, released by the destructor so that a load never outlives us.
    std::shared_ptr<media::VideoPlayer> loadingPlayer_;
    bool starting_ = false;
    bool loading_ = true;
    bool ready_ = false;
    bool playing_ = false;
    bool failed_ = false;
    bool closing_ = false;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::VideoFullscreenResult)
