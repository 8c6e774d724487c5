/*
 * Runs the update checks, derives one urgency from the stored manifest and the lock floor, and
 * carries out a required update. Silent and manual checks both hand what they find to apply(),
 * which keeps a newer manifest, records the floor for a required one and signals. viewState() and
 * urgency() compute their answers afresh from that state. Coroutines that touch members after a
 * wait first test a QPointer, because the controller may be destroyed meanwhile.
 */
#include "update/update_controller.h"

#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "update/download/update_downloader.h"
#include "update/update_install_exception.h"
#include "update/update_links.h"
#include "update/update_skip_store.h"
#include "update/update_versions.h"
#include "update/url_opener.h"

#include <QPointer>
#include <algorithm>

namespace orvane {

// A missing opener or clock is replaced by a default, while the reloader, installer and
// confirmation are stored even when empty and tested or passed on later. The clock is a plain
// pointer, so it must outlive the controller. The store is read at once and must not be null.
UpdateController::UpdateController(QString channel, std::shared_ptr<UpdateClient> client, UpdateHostPlatform platform,
                                   std::shared_ptr<UpdateSkipStore> store, UpdateControllerPorts ports,
                                   QObject *parent)
    : QObject(parent), client_(std::move(client)), platform_(platform), channel_(std::move(channel)),
      store_(std::move(store)), opener_(ports.urlOpener ? std::move(ports.urlOpener) : desktopUrlOpener()),
      clock_(ports.clock ? ports.clock : &monotonicClock()), pageReloader_(std::move(ports.pageReloader)),
      installer_(std::move(ports.installer)), confirmInstall_(std::move(ports.confirmInstall))
{
    // Versions the running program has reached no longer lock or hide anything.
    if (const auto floor = store_->lockFloor(); floor && !isRemoteNewer(*floor))
        store_->saveLockFloor(std::nullopt);
    if (const auto skipped = store_->skippedVersion(); skipped && !isRemoteNewer(*skipped))
        store_->saveSkippedVersion(std::nullopt);
}

UpdateController::~UpdateController() = default;

UpdateUrgency UpdateController::urgencyOf(const std::optional<UpdateManifest> &manifest)
{
    return manifest ? updateUrgencyFor(manifest->version) : UpdateUrgency::None;
}

// Gives the stored floor only while its version is still Required; a floor of lower urgency stays
// in the store but locks nothing.
std::optional<QString> UpdateController::activeFloor() const
{
    const auto floor = store_->lockFloor();
    if (floor && updateUrgencyFor(*floor) == UpdateUrgency::Required)
        return floor;
    return std::nullopt;
}

UpdateUrgency UpdateController::urgency() const
{
    if (platform_ == UpdateHostPlatform::Other)
        return UpdateUrgency::None;
    const UpdateUrgency found = urgencyOf(manifest_);
    // Either source is enough for a lock, so an optional manifest does not lift one that the floor
    // still demands.
    if (found == UpdateUrgency::Required || activeFloor())
        return UpdateUrgency::Required;
    return found;
}

std::chrono::milliseconds UpdateController::activationGap() const
{
    if (platform_ != UpdateHostPlatform::Web)
        return kActivationGap;
    // On the web, 0 to 2 failures in a row keep the 300 s gap and the third raises it to 900 s,
    // until a silent check gets an answer and resets the count.
    return failures_ < kWebSlowAfter ? kWebActivationGap : kWebSlowActivationGap;
}

std::chrono::milliseconds UpdateController::untilNextCheck() const
{
    if (!lastCheckAt_)
        return std::chrono::milliseconds(0);
    const std::chrono::milliseconds gap = activationGap();
    // With a 600 s gap, 200 s since the last check leaves 400 s, and 700 s gives -100 s, clamped
    // to zero. A clock reading 50 s before the last check would give 650 s, clamped to 600 s.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(clock_->nowMicros() - *lastCheckAt_));
    // A clock that went back does not stretch the wait beyond one gap.
    return std::clamp(gap - since, std::chrono::milliseconds(0), gap);
}

bool UpdateController::isSkipped(const QString &version) const
{
    const auto skipped = store_->skippedVersion();
    return skipped && sameCoreVersion(*skipped, version);
}

LumetViewState UpdateController::viewState() const
{
    const UpdateUrgency now = urgency();
    if (now == UpdateUrgency::None)
        return {};
    // A lock that comes from the floor alone shows the floor, without size or notes.
    std::optional<UpdateManifest> source;
    if (now == UpdateUrgency::Optional || urgencyOf(manifest_) == UpdateUrgency::Required)
        source = manifest_;
    LumetViewState state;
    // Without a source the lock comes from the floor, so activeFloor() has a value here and the
    // state still names a version.
    state.version = source ? std::optional<QString>(source->version) : activeFloor();
    state.urgency = now;
    state.locked = now == UpdateUrgency::Required;
    if (source) {
        state.size = source->size;
        state.notes = source->notes;
    }
    // Only an optional update can show as skipped; a required one stays visible even if its
    // version was skipped earlier.
    state.skipped = now == UpdateUrgency::Optional && state.version && isSkipped(*state.version);
    state.capability = installCapability();
    return state;
}

// Returns whether the manifest was taken. The signal goes last, so that listeners calling
// viewState() find the new manifest and floor in place.
bool UpdateController::apply(const std::optional<UpdateManifest> &manifest)
{
    const UpdateUrgency found = urgencyOf(manifest);
    // Not newer (a 404 included): an older stored manifest stays.
    if (found == UpdateUrgency::None)
        return false;
    manifest_ = manifest;
    // Writes only on a difference, which spares the store when repeated checks bring the same
    // version. A required manifest replaces the floor even when its version is the lower one.
    if (found == UpdateUrgency::Required && store_->lockFloor() != manifest->version)
        store_->saveLockFloor(manifest->version);
    Q_EMIT changed();
    return true;
}

QCoro::Task<void> UpdateController::check()
{
    // Before anything is awaited: a second trigger within the gap finds it set.
    lastCheckAt_ = clock_->nowMicros();
    // On a host without a service segment the gap has started all the same, but nothing is asked
    // and the failure count stays.
    const auto api = apiPlatform();
    if (!api)
        co_return;
    QPointer<UpdateController> self(this);
    std::optional<UpdateManifest> found;
    try {
        found = co_await client_->fetchLatest(channel_, *api);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update check: ") + failureText(failure));
        if (self)
            ++self->failures_;
        co_return;
    }
    if (!self)
        co_return;
    // Getting here means the service answered, a 404 included, so the run of failures ends. A
    // failure inside apply() is logged below and does not count as a failed check.
    failures_ = 0;
    try {
        apply(found);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update apply: ") + failureText(failure));
    }
}

QCoro::Task<void> UpdateController::checkOnActivation()
{
    // This is a plain function that passes on check()'s task; within the gap it returns an empty
    // coroutine's task, so callers can await either.
    if (untilNextCheck() > std::chrono::milliseconds(0))
        return []() -> QCoro::Task<void> { co_return; }();
    return check();
}

QCoro::Task<void> UpdateController::runSilentCheckOnce()
{
    if (silentCheckDone_)
        return []() -> QCoro::Task<void> { co_return; }();
    silentCheckDone_ = true; // before the wait: a second call never starts a second check
    return check();
}

// Leaves lastCheckAt_ and failures_ alone, so a manual success does not end the slow web gap. The
// outcome is returned even if the controller is gone by then; only applying it is left out.
QCoro::Task<ManualUpdateOutcome> UpdateController::checkManual()
{
    const auto api = apiPlatform();
    if (!api)
        co_return ManualUpdateOutcome{ManualUpdateStatus::Failed, std::nullopt};
    QPointer<UpdateController> self(this);
    const std::shared_ptr<UpdateClient> client = client_;
    ManualUpdateOutcome outcome = co_await client->checkManual(channel_, *api);
    if (self && outcome.status == ManualUpdateStatus::Available)
        self->apply(outcome.manifest);
    co_return outcome;
}

void UpdateController::notePageChanged()
{
    if (activationHook_) {
        const std::function<void()> hook = activationHook_; // the hook may replace itself
        hook();
    }
}

void UpdateController::skipCurrent()
{
    if (manifest_ && urgency() == UpdateUrgency::Optional)
        skipVersion(manifest_->version);
}

void UpdateController::skipVersion(QString version)
{
    // Trimmed before the comparison and the save, so surrounding spaces neither reach the store
    // nor make the same version look new.
    version = version.trimmed();
    if (updateUrgencyFor(version) != UpdateUrgency::Optional)
        return;
    if (store_->skippedVersion() == version)
        return;
    store_->saveSkippedVersion(version);
    Q_EMIT changed();
}

QCoro::Task<void> UpdateController::openLink(QString url)
{
    // The local copy keeps the opener alive until the wait ends, even if the controller is
    // destroyed first.
    const std::shared_ptr<UrlOpener> opener = opener_;
    co_await openExternalUrl(*opener, url);
}

QCoro::Task<void> UpdateController::installRequired()
{
    if (urgency() != UpdateUrgency::Required)
        co_return;
    QPointer<UpdateController> self(this);
    // check() is called directly, so the activation gap does not hold back a press of the button.
    if (urgencyOf(manifest_) != UpdateUrgency::Required) {
        co_await check(); // the lock comes from the floor alone: learn the version first
        if (!self)
            co_return;
    }
    // The link is chosen before the wait (no temporaries inside the awaited expression).
    QString link;
    // Still true when the check failed, or found nothing or only an optional version. The floor
    // keeps the lock, so the user is sent to the store or the official download page instead of an
    // in-client install.
    if (urgencyOf(manifest_) != UpdateUrgency::Required) {
        link = platform_ == UpdateHostPlatform::Ios ? updateStoreTapUrl() : officialDownloadUrl();
    } else {
        switch (platform_) {
        case UpdateHostPlatform::Ios:
            link = updateStoreTapUrl();
            break;
        case UpdateHostPlatform::Android:
        case UpdateHostPlatform::Windows:
            // The package is fetched and verified here, then handed to the system's installer.
            co_await installInClient();
            co_return;
        case UpdateHostPlatform::Web:
        case UpdateHostPlatform::Other:
            co_return;
        }
    }
    co_await openLink(link);
}

QCoro::Task<void> UpdateController::installInClient()
{
    // Needs a manifest, which installRequired() has ensured. The copy ties the download and the
    // install to one version, even if a check replaces manifest_ during the wait.
    const UpdateManifest manifest = *manifest_;
    UpdateDownloader *downloader = UpdateDownloadSlot::instance().downloaderFor(*client_, manifest);
    followLockDownloader(downloader);
    // Cleared before the signal; otherwise the note of an earlier run would hide the progress of
    // this one.
    installPermissionNeeded_ = false;
    Q_EMIT changed();
    QPointer<UpdateController> self(this);
    QPointer<UpdateDownloader> held(downloader);
    co_await downloader->start();
    // The downloader comes from the shared slot and is not owned here, so it can vanish during the
    // wait independently of the controller.
    if (!self || !held)
        co_return;
    const UpdateDownloadTask task = held->value();
    // Done without a file path is treated as a failure too, since there would be nothing to
    // install.
    if (task.state != UpdateDownloadState::Done || !task.filePath)
        throw UpdateInstallException(task.error.value_or(QStringLiteral("下载失败，请重试")));
    const UpdateInstallOutcome outcome =
        co_await installUpdatePackage(held, installer_, manifest, confirmInstall_);
    if (self && outcome == UpdateInstallOutcome::permissionNeeded) {
        installPermissionNeeded_ = true;
        Q_EMIT changed();
    }
}

UpdateDownloader *UpdateController::lockDownloader() const { return lockDownloader_; }

void UpdateController::followLockDownloader(UpdateDownloader *downloader)
{
    // A second press usually meets the same downloader; connecting again would make each of its
    // steps emit changed twice.
    if (lockDownloader_ == downloader)
        return;
    QObject::disconnect(lockFollow_);
    lockDownloader_ = downloader;
    // The lock's note follows every step of the download.
    lockFollow_ = connect(downloader, &UpdateDownloader::changed, this, &UpdateController::changed);
}

std::optional<QString> UpdateController::lockInstallNote() const
{
    // Comes before the download state, because by then the download is Done, a state that has no
    // note of its own.
    if (installPermissionNeeded_)
        return QStringLiteral("请在系统设置中允许本应用「安装未知应用」，返回后再点「立即更新」。");
    if (!lockDownloader_)
        return std::nullopt;
    const UpdateDownloadTask &task = lockDownloader_->value();
    switch (task.state) {
    case UpdateDownloadState::Failed:
        return task.error.value_or(QStringLiteral("下载失败，请重试"));
    case UpdateDownloadState::Verifying:
        return QStringLiteral("正在校验安装包…");
    case UpdateDownloadState::Downloading: {
        QString note = QStringLiteral("正在下载");
        // A total of zero would divide by zero, so the note then stays without figures. With 2 of
        // 3 bytes received, 66.7 rounds to 67%.
        if (task.total > 0) {
            const qint64 percent = qRound64(100.0 * double(task.received) / double(task.total));
            note += QStringLiteral(" %1%（%2 / %3）")
                        .arg(QString::number(percent), formatByteSize(task.received), formatByteSize(task.total));
        }
        return note;
    }
    case UpdateDownloadState::Idle:
    case UpdateDownloadState::Paused:
    case UpdateDownloadState::Done:
        break;
    }
    return std::nullopt;
}

QCoro::Task<void> UpdateController::refreshPage()
{
    if (platform_ != UpdateHostPlatform::Web || !pageReloader_)
        co_return;
    // The copy keeps the callable and its captures alive while its coroutine runs, even if the
    // controller goes away.
    const auto reload = pageReloader_;
    co_await reload();
}

void UpdateController::markUpdateDialogPending()
{
    if (updateDialogPending_)
        return;
    updateDialogPending_ = true;
    Q_EMIT changed();
}

void UpdateController::clearUpdateDialogPending()
{
    if (!updateDialogPending_)
        return;
    updateDialogPending_ = false;
    Q_EMIT changed();
}

// Each call invalidates earlier tokens. If one screen gets token 1 and its successor token 2, a
// late clear with 1 does not match and the successor's hook stays.
int UpdateController::setActivationHook(std::function<void()> hook)
{
    activationHook_ = std::move(hook);
    return ++activationToken_;
}

void UpdateController::clearActivationHook(int token)
{
    if (token == activationToken_)
        activationHook_ = nullptr;
}

} // namespace orvane

#include "moc_update_controller.cpp"
