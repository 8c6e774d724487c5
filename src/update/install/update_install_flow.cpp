/*
 * Chooses the links for an update package, keeps the process's single downloader for it, and takes
 * a finished download to the system's installer. The slot reuses its downloader as long as the
 * manifest and links match and replaces it otherwise. The install step checks the downloader
 * against the manifest, then the permission, then the user's answer, and checks the downloader
 * again before the handover.
 */
#include "update/install/update_install_flow.h"

#include "update/download/update_downloader.h"
#include "update/download/update_file_name.h"
#include "update/package_installer.h"
#include "update/update_client.h"
#include "update/update_install_exception.h"
#include "update/update_manifest.h"

#include <utility>

namespace orvane {

QStringList updateDownloadLinks(const UpdateClient &client, const UpdateManifest &manifest)
{
    QStringList links{client.absoluteDownloadUrl(manifest.url)};
    // With A as the manifest's link, client links A, an empty one, B and B give A, B. The list has
    // at least one entry, which downloaderFor relies on for first().
    for (const QString &link : client.downloadUrls(manifest.url)) {
        if (!link.isEmpty() && !links.contains(link))
            links.append(link);
    }
    return links;
}

UpdateDownloadSlot &UpdateDownloadSlot::instance()
{
    static UpdateDownloadSlot slot;
    return slot;
}

UpdateDownloader *UpdateDownloadSlot::downloaderFor(const UpdateClient &client, const UpdateManifest &manifest)
{
    const QStringList links = updateDownloadLinks(client, manifest);
    // The hash is normalised, so a change of case or outer spaces keeps the download; the same
    // links in another order do not.
    const Key key{links, manifest.sha256.trimmed().toLower(), manifest.size, manifest.version};
    if (current_ && !current_->disposed() && key_ == key)
        return current_;
    clear();
    key_ = key;
    const UpdateDownloaderPorts ports = ports_ ? ports_() : UpdateDownloaderPorts{};
    current_ = new UpdateDownloader(updateFileNameFor(links.first(), manifest.version), manifest.sha256,
                                    manifest.size, links, ports);
    return current_;
}

UpdateDownloader *UpdateDownloadSlot::current() const { return current_; }

void UpdateDownloadSlot::cancelDownload()
{
    if (current_ && !current_->disposed())
        current_->cancel();
}

void UpdateDownloadSlot::clear()
{
    if (UpdateDownloader *old = current_.data()) {
        // The slot is emptied before dispose(), so code reached from there no longer finds the old
        // downloader as current. deleteLater() lets calls still running on it return first.
        current_.clear();
        old->dispose();
        old->deleteLater();
    }
}

QCoro::Task<UpdateInstallOutcome> installUpdatePackage(QPointer<UpdateDownloader> downloader,
                                                       std::shared_ptr<PackageInstaller> installer,
                                                       UpdateManifest manifest, UpdateInstallConfirm confirm)
{
    if (!installer || !downloader)
        throw UpdateInstallException(QStringLiteral("无法启动安装"));
    // The question names this manifest's version: only its own package may answer it.
    const auto forThisManifest = [&manifest](const UpdateDownloader &held) {
        // The manifest is captured by reference, which holds across the awaits because it is a
        // by-value parameter living in the coroutine's frame.
        return held.expectsPackage() && held.expectedSize() == manifest.size
            && held.expectedSha256().trimmed().toLower() == manifest.sha256.trimmed().toLower();
    };
    if (!forThisManifest(*downloader))
        throw UpdateInstallException(QStringLiteral("无法启动安装"));
    const QString version = manifest.version;
    const bool allowed = co_await installer->canInstallApk();
    if (!allowed) {
        // Ends here even if the user grants the permission on that screen: the caller has to start
        // the install again.
        co_await installer->requestInstallPermission();
        co_return UpdateInstallOutcome::permissionNeeded;
    }
    // The downloader may have been deleted during the await, so the weak pointer is tested again
    // before use.
    if (!downloader)
        throw UpdateInstallException(QStringLiteral("无法启动安装"));
    const QString fileName = downloader->fileName();
    // Nothing reaches the installer without the user's yes.
    const bool yes = confirm ? co_await confirm(version, fileName) : false;
    if (!yes)
        co_return UpdateInstallOutcome::declined;
    // The question can stay open for long, and the slot may have replaced the downloader
    // meanwhile, so both existence and package are checked once more.
    if (!downloader || !forThisManifest(*downloader))
        throw UpdateInstallException(QStringLiteral("无法启动安装"));
    co_await downloader->handOver(installer);
    co_return UpdateInstallOutcome::handedOver;
}

} // namespace orvane
