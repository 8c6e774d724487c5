#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QIODevice;
class QObject;
class QUrl;
class QWidget;

// What the program takes from Qt Multimedia, behind a library of its own that is loaded on first
// use: Qt Multimedia brings PulseAudio and a dozen codec libraries with it, and a start that
// plays, records and films nothing should not map and relocate them. The library holds only thin
// wrappers over Qt; what the program does with them stays in the program. Everything here runs
// on the UI thread.
namespace orvane::qtmedia {

enum class PlayerStatus { loaded, ended, invalid };

// A media player over the system's codecs.
class Player
{
public:
    // Stops and lets go of the file; the player itself goes from the event loop (this may run
    // inside one of its own signals). No handler is called after it.
    virtual ~Player() = default;
    virtual void setSource(const QString &localPath) = 0; // empty: no source
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual bool playing() const = 0;
    // A QVideoWidget made by `Module::videoWidget`, a QVideoSink, or none.
    virtual void setVideoOutput(QObject *output) = 0;
    // Queued handlers run from the event loop, the others inside the player's signal.
    virtual void onStatus(std::function<void(PlayerStatus)> handler, bool queued) = 0;
    virtual void onError(std::function<void(QString)> handler, bool queued) = 0;
};

// The default microphone, started: its device delivers raw samples.
struct AudioCapture
{
    QObject *owner = nullptr; // deleting it stops the capture and frees the device
    QIODevice *device = nullptr;
    int sampleRate = 0;
    int channels = 0;
    enum class Sample { uint8, int16, int32, float32 } sample = Sample::int16;
    // Why there is no owner: no default input, a format nobody reads, or the device would not
    // open (held by another program, or the system keeps it from this one).
    enum class Failure { none, noDevice, format, refused } failure = Failure::none;
};

class Module
{
public:
    virtual ~Module() = default;
    virtual std::unique_ptr<Player> player(bool sound) = 0;
    virtual bool hasAudioOutput() const = 0;
    virtual bool hasAudioInput() const = 0;
    // Asks for this rate and channel count, else takes the device's own format; an owner of
    // null and the failure when no input can be opened.
    virtual AudioCapture openAudioInput(int sampleRate, int channels) = 0;
    // A sound effect owned by `parent` (a QSoundEffect: its play() and stop() are slots).
    virtual QObject *soundEffect(const QUrl &source, QObject *parent) = 0;
    virtual bool hasCamera() const = 0;
    // Starts the first camera; null when there is none. Deleting what it returns stops the
    // camera; `onError` is called when the camera fails later. Each frame comes unconverted:
    // calling what `onFrame` gets makes its picture, so a dropped frame costs no conversion.
    virtual QObject *startCamera(std::function<void(std::function<QImage()>)> onFrame,
                                 std::function<void()> onError) = 0;
    // A widget a player draws its picture into.
    virtual QWidget *videoWidget(QWidget *parent) = 0;
};

// The name the library exports its module under: `Module *orvaneQtMedia()`.
inline constexpr const char *kEntryName = "orvaneQtMedia";

} // namespace orvane::qtmedia
