#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "update/update_manifest.h"

#include <functional>
#include <memory>

namespace orvane {

class PackageInstaller;
class UpdateClient;
class UpdateDownloader;
struct UpdateDownloaderPorts;

// The links a package is fetched from: the manifest's link made absolute first, then the
// client's other links for it, without repeats.
QStringList updateDownloadLinks(const UpdateClient &client, const UpdateManifest &manifest);

// The one update download of the process: the about pages and the update lock share it, since
// two downloads of one package would fight over the same private folder.
class UpdateDownloadSlot
{
public:
    static UpdateDownloadSlot &instance();

    // The downloader of `manifest`: the current one when it was made for the same links,
    // SHA-256, size and version, else a new one (the older one is disposed, so a package
    // verified for one version never stands in for another published at the same address).
    UpdateDownloader *downloaderFor(const UpdateClient &client, const UpdateManifest &manifest);
    UpdateDownloader *current() const;
    // Cancels the current download (its partial and verified files go, it returns to Idle), as
    // before the update folder is cleared under it.
    void cancelDownload();
    // The ports of the downloaders made from now on (tests: their timers, clock and folder).
    void setPorts(std::function<UpdateDownloaderPorts()> ports) { ports_ = std::move(ports); }
    // Disposes the current downloader.
    void clear();

private:
    // What the current downloader was made for.
    struct Key
    {
        QStringList links;
        QString sha256;
        qint64 size = 0;
        QString version;
        bool operator==(const Key &) const = default;
    };

    QPointer<UpdateDownloader> current_;
    Key key_;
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

// Installs a finished download of `manifest`: asks the user (nothing without a question to
// ask), then hands the package, hashed again, to the installer. Only a downloader that expects
// the manifest's SHA-256 and size is handed over. Fails with UpdateInstallException (no
// installer, a downloader of another package, the package changed, the installer refused it).
QCoro::Task<UpdateInstallOutcome> installUpdatePackage(QPointer<UpdateDownloader> downloader,
                                                       std::shared_ptr<PackageInstaller> installer,
                                                       UpdateManifest manifest, UpdateInstallConfirm confirm);

} // namespace orvane
