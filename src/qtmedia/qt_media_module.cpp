/*
 * Puts Qt Multimedia's players, sound effects, microphone and camera behind the abstract `Module`,
 * whose single instance is reached through the exported C function. A player wrapper turns Qt's
 * signals into plain callbacks. Microphone and camera each live in a rig, a QObject that owns the
 * Qt objects and is handed out as a bare QObject, so that deleting that one pointer shuts the
 * device down in the right order. Devices are looked up anew on each call, and none is remembered
 * between calls.
 */
#include "qtmedia/qt_media_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace orvane::qtmedia {
namespace {

class QtPlayer final : public Player
{
public:
    explicit QtPlayer(bool sound) : player_(new QMediaPlayer)
    {
        // Without an audio output the player runs silent. With one, the output is the player's
        // child and goes with it.
        if (sound)
            player_->setAudioOutput(new QAudioOutput(QMediaDevices::defaultAudioOutput(), player_));
    }
    ~QtPlayer() override
    {
        if (!player_)
            return;
        QMediaPlayer *player = player_;
        // Cleared before the teardown, so a call that comes back into this object meanwhile finds
        // no player and does nothing.
        player_ = nullptr;
        // Cut before stop() and the emptied source, whose status changes would otherwise still
        // reach the handlers.
        QObject::disconnect(player, nullptr, nullptr, nullptr);
        player->stop();
        player->setVideoOutput(static_cast<QObject *>(nullptr));
        player->setSource(QUrl());
        player->deleteLater();
    }

    void setSource(const QString &localPath) override
    {
        if (player_)
            player_->setSource(localPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(localPath));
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
    void stop() override
    {
        if (player_)
            player_->stop();
    }
    void setPosition(qint64 ms) override
    {
        if (player_)
            player_->setPosition(ms);
    }
    qint64 position() const override { return player_ ? player_->position() : 0; }
    bool playing() const override { return player_ && player_->playbackState() == QMediaPlayer::PlayingState; }
    void setVideoOutput(QObject *output) override
    {
        if (player_)
            player_->setVideoOutput(output);
    }

    // Each call adds a connection: a second handler runs beside the first and does not replace it.
    // The player is sender and context at once, so the connections end with it. Statuses not named
    // below, such as loading or stalled, are dropped.
    void onStatus(std::function<void(PlayerStatus)> handler, bool queued) override
    {
        if (!player_)
            return;
        QObject::connect(
            player_, &QMediaPlayer::mediaStatusChanged, player_,
            [handler = std::move(handler)](QMediaPlayer::MediaStatus status) {
                // Both count as loaded, so a handler can hear `loaded` more than once for one
                // source and has to bear the repeat.
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                    handler(PlayerStatus::loaded);
                else if (status == QMediaPlayer::EndOfMedia)
                    handler(PlayerStatus::ended);
                else if (status == QMediaPlayer::InvalidMedia)
                    handler(PlayerStatus::invalid);
            },
            queued ? Qt::QueuedConnection : Qt::AutoConnection);
    }
    void onError(std::function<void(QString)> handler, bool queued) override
    {
        if (!player_)
            return;
        QObject::connect(
            player_, &QMediaPlayer::errorOccurred, player_,
            [handler = std::move(handler)](QMediaPlayer::Error error, const QString &text) {
                if (error != QMediaPlayer::NoError)
                    handler(text);
            },
            queued ? Qt::QueuedConnection : Qt::AutoConnection);
    }

private:
    // Has no parent, so the destructor has to let it go. The pointer turns null if the player is
    // deleted some other way, which is why each method checks it first.
    QPointer<QMediaPlayer> player_;
};

// Translates Qt's sample format. For one without a counterpart `known` comes back false and the
// int16 is only a filler, so callers look at `known` before the result.
AudioCapture::Sample sampleOf(QAudioFormat::SampleFormat format, bool &known)
{
    known = true;
    switch (format) {
    case QAudioFormat::UInt8:
        return AudioCapture::Sample::uint8;
    case QAudioFormat::Int16:
        return AudioCapture::Sample::int16;
    case QAudioFormat::Int32:
        return AudioCapture::Sample::int32;
    case QAudioFormat::Float:
        return AudioCapture::Sample::float32;
    default:
        known = false;
        return AudioCapture::Sample::int16;
    }
}

// The microphone's source, stopped before it goes (which frees the device).
struct CaptureRig : QObject
{
    CaptureRig(const QAudioDevice &device, const QAudioFormat &format) : source(new QAudioSource(device, format, this)) {}
    // The source is a child, deleted by the QObject base after this body, so it still exists here
    // to be stopped.
    ~CaptureRig() override { source->stop(); }
    QAudioSource *source;
};

// The camera, its session and the frames' sink, owned together: stopped and cut from the sink
// before they go.
struct CameraRig : QObject
{
    // All three are children of the rig: the base destructor deletes them once the rig's own
    // destructor body has run.
    explicit CameraRig(const QCameraDevice &device)
        : session(new QMediaCaptureSession(this)), camera(new QCamera(device, this)),
          sink(new QVideoSink(this))
    {
        session->setCamera(camera);
        session->setVideoSink(sink);
    }
    ~CameraRig() override
    {
        // The callbacks are cut first, so neither a last frame nor an error raised by stopping
        // reaches them from a rig that is half gone.
        QObject::disconnect(sink, nullptr, nullptr, nullptr);
        QObject::disconnect(camera, nullptr, nullptr, nullptr);
        camera->stop();
        session->setVideoSink(nullptr);
    }
    QMediaCaptureSession *session;
    QCamera *camera;
    QVideoSink *sink;
};

class QtModule final : public Module
{
public:
    std::unique_ptr<Player> player(bool sound) override { return std::make_unique<QtPlayer>(sound); }
    bool hasAudioOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }
    // Asks about the default device, since that is the one `openAudioInput` opens.
    bool hasAudioInput() const override { return !QMediaDevices::defaultAudioInput().isNull(); }

    AudioCapture openAudioInput(int sampleRate, int channels) override
    {
        AudioCapture failed;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            failed.failure = AudioCapture::Failure::noDevice;
            return failed;
        }
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Int16);
        // The fallback replaces the whole format, not just the part that did not fit. Asked for
        // 16000 Hz mono, a device that prefers 48000 Hz stereo float yields a capture with 48000,
        // 2 and float32, so the caller has to go by the returned fields.
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        bool known = false;
        const AudioCapture::Sample sample = sampleOf(format.sampleFormat(), known);
        if (!known || format.sampleRate() <= 0 || format.channelCount() <= 0) {
            failed.failure = AudioCapture::Failure::format;
            return failed;
        }
        auto *rig = new CaptureRig(device, format);
        // Started without a target, the source returns a device to read from. It belongs to the
        // source, so it is good only as long as the rig.
        QIODevice *io = rig->source->start();
        if (!io || rig->source->error() != QAudio::NoError) {
            delete rig;
            failed.failure = AudioCapture::Failure::refused;
            return failed;
        }
        // The rig has no parent: from here on the caller owns it. `failure` keeps its default,
        // none.
        return AudioCapture{rig, io, format.sampleRate(), format.channelCount(), sample};
    }

    QObject *soundEffect(const QUrl &source, QObject *parent) override
    {
        auto *effect = new QSoundEffect(parent);
        effect->setSource(source);
        return effect;
    }

    bool hasCamera() const override { return !QMediaDevices::videoInputs().isEmpty(); }

    QObject *startCamera(std::function<void(std::function<QImage()>)> onFrame, std::function<void()> onError) override
    {
        const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
        if (cameras.isEmpty())
            return nullptr;
        auto *rig = new CameraRig(cameras.first());
        // Both signals are connected before start(), so an early error or the first frame is not
        // lost. With the rig as context, the callbacks run on the rig's thread and end when it is
        // deleted.
        QObject::connect(rig->camera, &QCamera::errorOccurred, rig,
                         [onError = std::move(onError)](QCamera::Error, const QString &) { onError(); });
        QObject::connect(rig->sink, &QVideoSink::videoFrameChanged, rig,
                         [onFrame = std::move(onFrame)](const QVideoFrame &frame) {
                             // A shared handle: the pixels are converted only if it is called.
                             onFrame([frame] { return frame.toImage(); });
                         });
        // A rig is returned even if the camera then fails to start; that is told through
        // `onError`, possibly before the caller has the rig in hand.
        rig->camera->start();
        return rig;
    }

    QWidget *videoWidget(QWidget *parent) override { return new QVideoWidget(parent); }
};

} // namespace
} // namespace orvane::qtmedia

extern "C" Q_DECL_EXPORT orvane::qtmedia::Module *orvaneQtMedia()
{
    // Built on the first call and shared by later ones; the caller must not delete it.
    static orvane::qtmedia::QtModule module;
    return &module;
}
