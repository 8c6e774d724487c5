#include "notices/sound_service.h"

#include <QGuiApplication>
#include <QSoundEffect>
#include <QUrl>
#include <QWindow>
#include <utility>

namespace orvane {
namespace {

// A window that has only lost focus still counts as foreground; a hidden or minimised one
// (closed to the tray) does not.
bool soundAppInForeground()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *window : windows)
        if (window->isVisible() && window->visibility() != QWindow::Minimized)
            return true;
    return false;
}

class AudioSoundBackend final : public SoundBackend
{
public:
    ~AudioSoundBackend() override { qDeleteAll(players_); }

    void play(const QString &asset) override
    {
        QSoundEffect *&player = players_[asset];
        if (!player) {
            // Loads in the background; play() before it is ready plays once it is. Without an
            // audio device the player reports an error status and stays silent.
            player = new QSoundEffect;
            player->setSource(QUrl(soundAssetUrl(asset)));
        }
        // A sound still playing starts again from the beginning.
        player->stop();
        player->play();
    }

private:
    QHash<QString, QSoundEffect *> players_;
};

} // namespace

std::unique_ptr<SoundBackend> createAudioSoundBackend()
{
    return std::make_unique<AudioSoundBackend>();
}

QString soundAssetUrl(const QString &asset)
{
    return QStringLiteral("qrc:/orvane/notices/") + asset;
}

SoundService::SoundService(SoundServiceDeps deps)
    : backend_(deps.backend ? std::move(deps.backend) : createAudioSoundBackend()),
      clock_(deps.clock ? *deps.clock : monotonicClock()),
      foreground_(deps.foreground ? std::move(deps.foreground) : std::function<bool()>(soundAppInForeground))
{
}

SoundService::~SoundService() = default;

SoundService &SoundService::instance()
{
    // Never destroyed: its players must not be torn down after the application object.
    static SoundService *service = new SoundService;
    return *service;
}

bool SoundService::playFriendRequest(bool audibleInBackground)
{
    return play(kFriendRequestAsset, audibleInBackground);
}

bool SoundService::play(const QString &asset, bool ignoreForeground)
{
    if (!ignoreForeground && !foreground_())
        return false;
    const Instant now = clock_.nowMicros();
    const auto last = lastStarts_.constFind(asset);
    // A clock that went back (a test's, or a wall clock) counts as too soon as well.
    if (last != lastStarts_.cend() && (now - *last < kRepeatGapMicros))
        return false;
    // Stored before the output starts, so a second request while it starts is dropped too.
    lastStarts_.insert(asset, now);
    backend_->play(asset);
    return true;
}

} // namespace orvane
