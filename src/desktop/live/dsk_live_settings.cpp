/*
 * Serves the settings of the live home: profile and avatar go to the product server with the
 * home's client and session, the ring switch to the notification settings store, and file picking
 * to the desktop ports. Each method reads its members before its first wait and then works with
 * locals. Failures, a missing sign-in among them, reach the caller when the returned task is
 * awaited.
 */
#include "desktop/live/dsk_live_settings.h"

#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "desktop/live/dsk_live_home.h"
#include "im/send/nim_uploader.h"
#include "im/stores/notify_user_settings_store.h"

#include <utility>

namespace orvane {

DskLiveSettings::DskLiveSettings(DskLiveHome &home, DskLiveSettingsDeps deps) : home_(&home), deps_(std::move(deps)) {}

NotifyUserSettingsStore &DskLiveSettings::notifyStore() const
{
    return deps_.notify ? *deps_.notify : NotifyUserSettingsStore::instance();
}

namespace {

// Gives a copy, so client and token last through the caller's waits even if the home goes.
LiveHomeArgs dskSettingsArgs(const QPointer<DskLiveHome> &home)
{
    if (!home || !home->args().core)
        throw StateError(QStringLiteral("没有登录"));
    return home->args();
}

} // namespace

QCoro::Task<ProfileInfo> DskLiveSettings::loadProfile()
{
    const LiveHomeArgs args = dskSettingsArgs(home_);
    co_return co_await args.core->getProfile(args.session.token);
}

QCoro::Task<std::optional<QString>> DskLiveSettings::loadEmail()
{
    const LiveHomeArgs args = dskSettingsArgs(home_);
    const UserCard card = co_await args.core->userCard(args.session.accid, args.session.token, QString());
    co_return card.email;
}

QCoro::Task<ProfileInfo> DskLiveSettings::saveProfile(std::optional<QString> nickname, std::optional<QString> signature)
{
    const LiveHomeArgs args = dskSettingsArgs(home_);
    co_return co_await args.core->patchProfile(args.session.token, nickname, signature, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt);
}

QCoro::Task<QString> DskLiveSettings::uploadAvatar(QByteArray image)
{
    const LiveHomeArgs args = dskSettingsArgs(home_);
    if (!args.uploader)
        throw StateError(kBadAvatar);
    const Clock &clock = deps_.clock ? *deps_.clock : systemClock();
    // The time makes keys of different moments differ: account u7 at 1000000 microseconds gives
    // avatar-u7-1000000. Both values go into one arg() call, so a percent sign and digit in the
    // account id would not be taken for a placeholder.
    const QString key =
        QStringLiteral("avatar-%1-%2").arg(args.session.accid, QString::number(clock.nowMicros()));
    const NimUploadMeta meta =
        co_await args.uploader->upload(std::move(image), QStringLiteral("avatar.jpg"), true, key);
    const QString url = meta.url.trimmed();
    // Tested before setAvatarUrl(), so an address without https leaves the profile as it was;
    // HTTPS in capitals passes.
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw StateError(kBadAvatar);
    const QString stored = co_await args.core->setAvatarUrl(url, args.session.token);
    // A blank reply falls back to the uploaded address.
    co_return stored.trimmed().isEmpty() ? url : stored;
}

QCoro::Task<bool> DskLiveSettings::loadRing()
{
    const NotifyUserSettings settings = co_await notifyStore().load();
    co_return settings.ring;
}

QCoro::Task<void> DskLiveSettings::setRing(bool ring)
{
    NotifyUserSettingsStore &store = notifyStore();
    // Loaded first because update() is given the whole settings object; only ring changes and the
    // other values go back as loaded.
    NotifyUserSettings settings = co_await store.load();
    settings.ring = ring;
    co_await store.update(settings);
}

QCoro::Task<QList<PickedLocalFile>> DskLiveSettings::pickFiles()
{
    QList<PickedLocalFile> files;
    // Without a ports function or a file picker the list is empty rather than the call a failure.
    if (!deps_.ports)
        co_return files;
    const DskPorts ports = deps_.ports();
    if (!ports.filePicker)
        co_return files;
    const QList<DskPickedFile> picked = co_await ports.filePicker->pick(true);
    for (const DskPickedFile &file : picked)
        files.append(PickedLocalFile{file.name, file.path, file.size, std::nullopt});
    co_return files;
}

} // namespace orvane
