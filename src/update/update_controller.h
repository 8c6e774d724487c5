#pragma once

#include "core/base/time_source.h"
#include "lumet/lumet_view_state.h"
#include "update/startup_update_source.h"
#include "update/update_client.h"
#include "update/update_host_platform.h"
#include "update/install/update_install_flow.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class PackageInstaller;
class UpdateDownloader;
class UpdateSkipStore;
class UrlOpener;

// What the controller reaches the system through; each has a live default.
struct UpdateControllerPorts
{
    std::shared_ptr<UrlOpener> urlOpener; // the system browser when none
    Clock *clock = nullptr;               // a monotonic clock when none
    // Reloads the page on the web host; nothing on the others.
    std::function<QCoro::Task<void>()> pageReloader;
    // The system's package installer; none: a finished download cannot be installed.
    std::shared_ptr<PackageInstaller> installer;
    // The user's yes before a package goes to the installer; none: never installs.
    UpdateInstallConfirm confirmInstall;
};

// The one owner of the update state of the process: when to ask the service, the latest
// manifest that matters, how urgent it is, the lock floor that keeps a forced update in force
// across restarts, the skipped version, and what installing means on this host. Every screen
// that shows update state follows `changed`.
class UpdateController : public QObject, public StartupUpdateSource
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kActivationGap{600};
    static constexpr std::chrono::seconds kWebActivationGap{300};
    static constexpr std::chrono::seconds kWebSlowActivationGap{900}; // from kWebSlowAfter failures on
    static constexpr int kWebSlowAfter = 3;

    // The store must be hydrated: versions the running program has reached are forgotten here.
    UpdateController(QString channel, std::shared_ptr<UpdateClient> client, UpdateHostPlatform platform,
                     std::shared_ptr<UpdateSkipStore> store, UpdateControllerPorts ports = {},
                     QObject *parent = nullptr);
    ~UpdateController() override;

    const std::shared_ptr<UpdateClient> &client() const { return client_; }
    UpdateHostPlatform platform() const { return platform_; }
    const QString &channel() const { return channel_; }
    UpdateSkipStore &skipStore() const { return *store_; }
    const std::shared_ptr<UrlOpener> &urlOpener() const { return opener_; }
    // The last applied manifest: only ever one newer than the running version.
    const std::optional<UpdateManifest> &manifest() const { return manifest_; }
    bool silentCheckDone() const { return silentCheckDone_; }
    bool updateDialogPending() const { return updateDialogPending_; }
    std::optional<Instant> lastCheckAt() const { return lastCheckAt_; }
    int failures() const { return failures_; }

    std::optional<QString> apiPlatform() const { return updateApiPlatform(platform_); }
    InstallCapability installCapability() const { return updateInstallCapability(platform_); }
    static UpdateUrgency urgencyOf(const std::optional<UpdateManifest> &manifest);
    // Required by the manifest or by an active lock floor; none on a host the service does not
    // serve.
    UpdateUrgency urgency() const override;
    bool mustLock() const { return urgency() == UpdateUrgency::Required; }
    // Whether a found update is held (a manifest whose urgency is not none).
    bool holdsUpdate() const { return urgencyOf(manifest_) != UpdateUrgency::None; }
    std::chrono::milliseconds activationGap() const;
    // Zero before the first check; never below zero.
    std::chrono::milliseconds untilNextCheck() const;
    LumetViewState viewState() const;
    bool isSkipped(const QString &version) const;
    // The progress or permission note of the lock's install run inside the client; none
    // before one ran.
    std::optional<QString> lockInstallNote() const;
    // The download the lock's button started; none before.
    UpdateDownloader *lockDownloader() const;
    const std::shared_ptr<PackageInstaller> &installer() const { return installer_; }
    const UpdateInstallConfirm &confirmInstall() const { return confirmInstall_; }

    // A check when the gap since the last one has passed.
    QCoro::Task<void> checkOnActivation();
    // The first call checks; every later call returns at once.
    QCoro::Task<void> runSilentCheckOnce() override;
    // Asks the service now, whatever the gap (which it does not move); an available update is
    // applied. Never fails.
    QCoro::Task<ManualUpdateOutcome> checkManual();
    // One check: the gap starts now. Silent: a failure only counts.
    QCoro::Task<void> check();
    // Runs the activation hook when one is set.
    void notePageChanged();
    // Skips the current optional version.
    void skipCurrent();
    // Only an optional version can be skipped.
    void skipVersion(QString version);
    // The lock's button: gets the required version (checking first when only the floor is
    // known): the package is downloaded and verified inside the client and, after the user's
    // yes, handed to the system's installer. Fails with UpdateInstallException on a failed
    // download or install, and when a link cannot be opened.
    QCoro::Task<void> installRequired();
    QCoro::Task<void> refreshPage();
    void markUpdateDialogPending();
    void clearUpdateDialogPending();

    // The home's activation handler; the answer clears it only while it is still set.
    int setActivationHook(std::function<void()> hook);
    void clearActivationHook(int token);
    bool hasActivationHook() const { return bool(activationHook_); }

Q_SIGNALS:
    void changed();

private:
    bool apply(const std::optional<UpdateManifest> &manifest);
    std::optional<QString> activeFloor() const;
    QCoro::Task<void> openLink(QString url);
    QCoro::Task<void> installInClient();
    void followLockDownloader(UpdateDownloader *downloader);

    std::shared_ptr<UpdateClient> client_;
    UpdateHostPlatform platform_;
    QString channel_;
    std::shared_ptr<UpdateSkipStore> store_;
    std::shared_ptr<UrlOpener> opener_;
    Clock *clock_;
    std::function<QCoro::Task<void>()> pageReloader_;
    std::optional<UpdateManifest> manifest_;
    bool silentCheckDone_ = false;
    bool updateDialogPending_ = false;
    std::optional<Instant> lastCheckAt_;
    int failures_ = 0;
    std::function<void()> activationHook_;
    int activationToken_ = 0;
    std::shared_ptr<PackageInstaller> installer_;
    UpdateInstallConfirm confirmInstall_;
    QPointer<UpdateDownloader> lockDownloader_;
    QMetaObject::Connection lockFollow_;
    bool installPermissionNeeded_ = false;
};

} // namespace orvane
