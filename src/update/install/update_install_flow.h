#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace orvane {

class PackageInstaller;
class UpdateClient;
class UpdateDownloader;
struct UpdateDownloaderPorts;
struct UpdateManifest;

// The links a package is fetched from: the manifest's link made absolute first, then the
// client's other links for it, without repeats.
QStringList updateDownloadLinks(const UpdateClient &client, const UpdateManifest &manifest);

// The one update download of the process: the about pages and the update lock share it, since
// two downloads of one package would fight over the same private folder.
class UpdateDownloadSlot
{
public:
    static UpdateDownloadSlot &instance();

    // The downloader of `manifest`: the current one when its first link is the package's first
    // link, else a new one (the older one is disposed).
    UpdateDownloader *downloaderFor(const UpdateClient &client, const UpdateManifest &manifest);
    UpdateDownloader *current() const;
    // The ports of the downloaders made from now on (tests: their timers, clock and folder).
    void setPorts(std::function<UpdateDownloaderPorts()> ports) { ports_ = std::move(ports); }
    // Disposes the current downloader.
    void clear();

private:
    QPointer<UpdateDownloader> current_;
    std::function<UpdateDownloaderPorts()> ports_;
};

// Asks the user before a verified package goes to the system's installer: true to install.
// The question names the version and the file.
using UpdateInstallConfirm = std::function<QCoro::Task<bool>(QString version, QString fileName)>;

enum class UpdateInstallOutcome {
    handedOver,       // the system's installer has the package
    declined,         // the user said no
    permissionNeeded, // the host may not install packages: its permission screen was opened
};

// Installs a finished download: asks the user (nothing without a question to ask), then hands
// the package, hashed again, to the installer. Fails with UpdateInstallException (no installer,
// the package changed, the installer refused it).
QCoro::Task<UpdateInstallOutcome> installUpdatePackage(QPointer<UpdateDownloader> downloader,
                                                       std::shared_ptr<PackageInstaller> installer, QString version,
                                                       UpdateInstallConfirm confirm);

} // namespace orvane
