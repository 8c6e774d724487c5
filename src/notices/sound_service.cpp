#include "notices/sound_service.h"

#include "media/qt_media_load.h"
#include "ui/window/app_visibility.h"

#include <QMetaObject>
#include <QUrl>
#include <utility>

namespace orvane {
namespace {

class AudioSoundBackend final : public SoundBackend
{
public:
    ~AudioSoundBackend() override { qDeleteAll(players_); }

    void play(const QString &asset) override
    {
        QObject *&player = players_[asset];
        if (!player) {
            qtmedia::Module *module = media::qtMedia();
            if (!module)
                return;
            // Loads in the background; play() before it is ready plays once it is. Without an
            // audio device the player reports an error status and stays silent.
            player = module->soundEffect(QUrl(soundAssetUrl(asset)), nullptr);
        }
        // A sound still playing starts again from the beginning.
        QMetaObject::invokeMethod(player, "stop");
        QMetaObject::invokeMethod(player, "play");
    }

private:
    QHash<QString, QObject *> players_;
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
      foreground_(deps.foreground ? std::move(deps.foreground) : std::function<bool()>(appIsForeground))
{
}

SoundService::~SoundService() = default;

SoundServicePort &SoundService::instance()
{
    // Never destroyed: its players must not be torn down after the application object.
    static SoundServicePort *service = qEnvironmentVariable("ORVANE_TEST_HARNESS") == QLatin1String("true")
                                           ? static_cast<SoundServicePort *>(new SilentSoundService)
                                           : new SoundService;
    return *service;
}

bool SoundService::playMessage(bool muted, bool unusedFlag, ChatAlertPrefs prefs)
{
    Q_UNUSED(unusedFlag);
    if (!decideChatAlert(muted, prefs).playSound)
        return false;
    return play(kMessageAsset, false);
}

bool SoundService::playFriendRequest(bool audibleInBackground, ChatAlertPrefs prefs)
{
    if (!decideChatAlert(false, prefs).playSound)
        return false;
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
