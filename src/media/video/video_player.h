#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace orvane::media {

// Plays one local video file. Made per use and released when done; tests put a scripted
// fake behind the same face, as no sound device exists there.
class VideoPlayer
{
public:
    virtual ~VideoPlayer() = default;

    // Opens the file: true once its first picture can be shown, false when it cannot be
    // opened or the player was released meanwhile. Called once per player.
    virtual QCoro::Task<bool> load(QString path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual qint64 positionMs() const = 0;
    virtual bool playing() const = 0;
    // Where the picture goes: the media library's video widget or a QVideoSink; none shows no picture.
    virtual void setVideoOutput(QObject *output) = 0;
    // Stops, lets go of the file and the output, and ends a load still waiting (false);
    // everything after it does nothing. Safe to call more than once.
    virtual void release() = 0;
};

using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>()>;

// Qt Multimedia: a QMediaPlayer, with a QAudioOutput on the default device when `sound`.
std::unique_ptr<VideoPlayer> createQtVideoPlayer(bool sound);

} // namespace orvane::media
