#pragma once

#include "lumet/lumet_view_state.h"
#include "update/update_client.h"
#include "update/update_host_platform.h"
#include "update/download/update_download_task.h"
#include "update/install/update_install_flow.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class PackageInstaller;
class UpdateController;
class UpdateDownloader;
class UrlOpener;

// The brand's copyright line split around its link text; none when the line does not hold it.
struct AboutCopyrightParts
{
    QString before;
    QString link;
    QString after;
    bool operator==(const AboutCopyrightParts &) const = default;
};
std::optional<AboutCopyrightParts> aboutCopyrightParts(const QString &copyright, const QString &linkText);

// The state and rules of the about page, which is also the update page: what the controller
// knows, the manual check and the links it opens. Without a controller it acts as a Windows
// host that knows of no update.
class AboutPageModel : public QObject
{
    Q_OBJECT

public:
    explicit AboutPageModel(QObject *parent = nullptr);

    void setController(UpdateController *controller);
    UpdateController *controller() const;
    // Where links go when there is no controller (the system browser by default).
    void setUrlOpener(std::shared_ptr<UrlOpener> opener) { opener_ = std::move(opener); }

    UpdateHostPlatform platform() const;
    // The controller's manifest, else the one a manual check found; only where updates are
    // fetched through the page (Android, Windows, iOS).
    std::optional<UpdateManifest> availableManifest() const;
    LumetViewState badgeState() const;
    bool locked() const;
    QString title() const;
    // "检查更新" with its status: without an update on Android and Windows.
    bool offersCheck() const;
    // The store mark next to the version: iOS without an update.
    bool offersMarketBesideVersion() const;
    QString marketTooltip() const;

    ManualUpdateStatus manualStatus() const { return manualStatus_; }
    const std::optional<UpdateManifest> &manualManifest() const { return manualManifest_; }
    // The text under the check button, none for idle and available.
    std::optional<QString> manualStatusText() const;
    const std::optional<QString> &openError() const { return openError_; }

    // "发现新版本 <v>（<size>）" of the available manifest.
    QString updateLine() const;
    QString installNote() const;
    // The available package's link: on the API base, or the manifest's own without a controller.
    QString downloadLink() const;

    // The package is fetched and verified inside the client (Android, and Windows in this
    // build), shown as the download area, instead of a link for the browser.
    bool downloadsInClient() const;
    // The download of the available package: the process's one, made when first asked.
    UpdateDownloader *downloader();
    std::optional<UpdateDownloadTask> downloadTask() const;
    // "正在下载", "已暂停", "正在校验", "可以安装", "下载失败" ("正在安装" while installing).
    QString downloadPhase() const;
    // "3.0 MB / 12.0 MB"; without a known total the received bytes alone.
    QString downloadAmount() const;
    // The amount, the whole percentage and the rate, joined by " · ".
    QString downloadDetail() const;
    // Received over total, within 0 and 1; none without a total.
    std::optional<double> downloadFraction() const;
    const std::optional<QString> &installHint() const { return installHint_; }
    bool installing() const { return installing_; }

    // The installer and the question before it; the controller's when not set (tests).
    void setInstaller(std::shared_ptr<PackageInstaller> installer) { installer_ = std::move(installer); }
    void setConfirmInstall(UpdateInstallConfirm confirm) { confirm_ = std::move(confirm); }

    QCoro::Task<void> startDownload();
    void pauseDownload();
    QCoro::Task<void> resumeDownload();
    void cancelDownload();
    // Asks the user, then hands the verified package to the system's installer.
    QCoro::Task<void> install();

    QCoro::Task<void> check();
    QCoro::Task<void> open(QString url);
    QCoro::Task<void> openDownload();
    QCoro::Task<void> openMarket();
    QCoro::Task<void> openCopyrightLink();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<UrlOpener> opener() const;
    void followDownloader(UpdateDownloader *downloader);
    void onDownloadChanged();

    QPointer<UpdateController> controller_;
    QMetaObject::Connection follow_;
    std::shared_ptr<UrlOpener> opener_;
    ManualUpdateStatus manualStatus_ = ManualUpdateStatus::Idle;
    std::optional<UpdateManifest> manualManifest_;
    std::optional<QString> manualError_;
    std::optional<QString> openError_;
    QPointer<UpdateDownloader> downloader_;
    QMetaObject::Connection downloadFollow_;
    std::optional<UpdateDownloadState> lastState_;
    std::optional<QString> installHint_;
    bool installing_ = false;
    std::shared_ptr<PackageInstaller> installer_;
    UpdateInstallConfirm confirm_;
};

inline const QString kAboutCheckFailedText = QStringLiteral("检查失败，请重试");

} // namespace orvane
