/*
 * Holds the state behind the about and update page and turns it into texts, flags and actions for
 * the widgets. Most answers start from availableManifest(), which merges what the controller knows
 * with the result of a manual check. Checks, link openings and installs are coroutines that set
 * state, emit changed(), wait, and then store their result if the model still exists. Downloads
 * belong to a process-wide slot; the model only follows one, passes its changes on and starts the
 * install when it finishes.
 */
#include "update/hosts/about_page_model.h"

#include "core/base/brand.h"
#include "update/hosts/ovix_lumet_style.h"
#include "update/download/update_downloader.h"
#include "update/update_controller.h"
#include "update/update_install_exception.h"
#include "update/update_links.h"
#include "update/update_versions.h"

#include <algorithm>
#include "update/url_opener.h"

namespace orvane {

// Splits at the first place the link text occurs: "© Foo, Bar" with "Bar" is found at 7 and gives
// "© Foo, ", "Bar" and an empty rest. The empty link text is turned away first because indexOf()
// would find it at 0 and produce a link with nothing in it.
std::optional<AboutCopyrightParts> aboutCopyrightParts(const QString &copyright, const QString &linkText)
{
    if (linkText.isEmpty())
        return std::nullopt;
    const qsizetype at = copyright.indexOf(linkText);
    if (at < 0)
        return std::nullopt;
    return AboutCopyrightParts{copyright.left(at), linkText, copyright.mid(at + linkText.size())};
}

AboutPageModel::AboutPageModel(QObject *parent) : QObject(parent) {}

// Swaps the controller whose changes are passed on as the model's own. The page calls this each
// time it is shown, so the same controller must return early without a signal. The old connection
// is cut first, or a former controller would go on refreshing the page.
void AboutPageModel::setController(UpdateController *controller)
{
    if (controller_ == controller)
        return;
    QObject::disconnect(follow_);
    controller_ = controller;
    if (controller)
        follow_ = connect(controller, &UpdateController::changed, this, &AboutPageModel::changed);
    Q_EMIT changed();
}

UpdateController *AboutPageModel::controller() const { return controller_; }

UpdateHostPlatform AboutPageModel::platform() const
{
    return controller_ ? controller_->platform() : UpdateHostPlatform::Windows;
}

// The platform is tested first, so on the web and other hosts even a manifest the controller holds
// is ignored. After that the controller's manifest wins over a manually found one, which counts
// only while the status is Available.
std::optional<UpdateManifest> AboutPageModel::availableManifest() const
{
    switch (platform()) {
    case UpdateHostPlatform::Android:
    case UpdateHostPlatform::Windows:
    case UpdateHostPlatform::Ios:
        break;
    case UpdateHostPlatform::Web:
    case UpdateHostPlatform::Other:
        return std::nullopt;
    }
    if (controller_ && controller_->manifest())
        return controller_->manifest();
    if (manualStatus_ == ManualUpdateStatus::Available)
        return manualManifest_;
    return std::nullopt;
}

// Works out the urgency from the manifest's version, while locked() asks the controller for its
// own. A manifest whose urgency is None gives the same empty state as no manifest.
LumetViewState AboutPageModel::badgeState() const
{
    const auto manifest = availableManifest();
    if (!manifest)
        return {};
    const UpdateUrgency urgency = updateUrgencyFor(manifest->version);
    if (urgency == UpdateUrgency::None)
        return {};
    LumetViewState state;
    state.version = manifest->version;
    state.urgency = urgency;
    state.locked = urgency == UpdateUrgency::Required;
    return state;
}

bool AboutPageModel::locked() const { return controller_ && controller_->urgency() == UpdateUrgency::Required; }

QString AboutPageModel::title() const
{
    return availableManifest() ? QStringLiteral("版本更新") : QStringLiteral("关于");
}

// The same two platforms that check() accepts; change them together, or the button would show
// where a click does nothing.
bool AboutPageModel::offersCheck() const
{
    const UpdateHostPlatform host = platform();
    return !availableManifest() && (host == UpdateHostPlatform::Android || host == UpdateHostPlatform::Windows);
}

bool AboutPageModel::offersMarketBesideVersion() const
{
    return platform() == UpdateHostPlatform::Ios && !availableManifest();
}

QString AboutPageModel::marketTooltip() const
{
    return platform() == UpdateHostPlatform::Ios ? QStringLiteral("应用商店 / 官网") : QStringLiteral("Google Play");
}

std::optional<QString> AboutPageModel::manualStatusText() const
{
    switch (manualStatus_) {
    case ManualUpdateStatus::Checking: return QStringLiteral("正在检查…");
    case ManualUpdateStatus::UpToDate: return QStringLiteral("已是最新版本");
    // The error text is set only together with Failed; the fixed text is a fallback.
    case ManualUpdateStatus::Failed: return manualError_.value_or(kAboutCheckFailedText);
    case ManualUpdateStatus::Idle:
    case ManualUpdateStatus::Available: break;
    }
    return std::nullopt;
}

QString AboutPageModel::updateLine() const
{
    const auto manifest = availableManifest();
    if (!manifest)
        return {};
    return QStringLiteral("发现新版本 ") + manifest->version + QStringLiteral("（") + manifest->sizeLabel()
        + QStringLiteral("）");
}

QString AboutPageModel::installNote() const { return ovixInstallNoteFor(platform()); }

QString AboutPageModel::downloadLink() const
{
    const auto manifest = availableManifest();
    if (!manifest)
        return {};
    return controller_ ? controller_->client()->absoluteDownloadUrl(manifest->url) : manifest->url;
}

// An opener that was set wins even over the controller's; the desktop one is the last resort.
std::shared_ptr<UrlOpener> AboutPageModel::opener() const
{
    if (opener_)
        return opener_;
    if (controller_)
        return controller_->urlOpener();
    return desktopUrlOpener();
}

// Runs one manual check and ends in the status the controller reports. The earlier result is
// cleared before the wait, so neither an old manifest nor an old error shows while checking.
QCoro::Task<void> AboutPageModel::check()
{
    const UpdateHostPlatform host = platform();
    if (host != UpdateHostPlatform::Android && host != UpdateHostPlatform::Windows)
        co_return;
    if (manualStatus_ == ManualUpdateStatus::Checking)
        co_return; // the button is disabled meanwhile
    manualStatus_ = ManualUpdateStatus::Checking;
    manualManifest_.reset();
    manualError_.reset();
    Q_EMIT changed();
    QPointer<AboutPageModel> self(this);
    // Starts out as Failed, so without a controller the check ends in the failure text instead of
    // hanging in Checking.
    ManualUpdateOutcome outcome{ManualUpdateStatus::Failed, std::nullopt};
    if (QPointer<UpdateController> controller = controller_)
        outcome = co_await controller->checkManual();
    // The page may be closed during the wait, so no member may be touched before this test.
    if (!self)
        co_return; // the page went away meanwhile
    manualStatus_ = outcome.status;
    manualManifest_ = outcome.manifest;
    manualError_ = outcome.status == ManualUpdateStatus::Failed ? std::optional<QString>(kAboutCheckFailedText)
                                                                : std::nullopt;
    Q_EMIT changed();
}

// The address is taken by value because the coroutine outlives the call: a reference to a caller's
// temporary would dangle after the first wait. A new attempt first clears the message of the last
// one.
QCoro::Task<void> AboutPageModel::open(QString url)
{
    openError_.reset();
    Q_EMIT changed();
    // Held in the coroutine so that the opener stays alive until the wait is over, even if the
    // model goes.
    const std::shared_ptr<UrlOpener> through = opener();
    QPointer<AboutPageModel> self(this);
    try {
        co_await openExternalUrl(*through, url);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        openError_ = QStringLiteral("无法打开链接，请在浏览器访问 ") + BrandCopy::website();
        Q_EMIT changed();
    }
}

bool AboutPageModel::downloadsInClient() const
{
    const UpdateHostPlatform host = platform();
    return host == UpdateHostPlatform::Android || host == UpdateHostPlatform::Windows;
}

// Gives the download of the available package, or null without a manifest, without a controller or
// on a platform that does not download in the client. refresh() calls this while it handles
// changed(), so neither this nor followDownloader() may emit that signal, or the page would
// refresh itself without end.
UpdateDownloader *AboutPageModel::downloader()
{
    const std::optional<UpdateManifest> manifest = availableManifest();
    if (!manifest || !downloadsInClient() || !controller_)
        return nullptr;
    // The slot decides whether the package is still the one followed.
    UpdateDownloader *current = UpdateDownloadSlot::instance().downloaderFor(*controller_->client(), *manifest);
    if (current != downloader_)
        followDownloader(current);
    return downloader_;
}

void AboutPageModel::followDownloader(UpdateDownloader *downloader)
{
    QObject::disconnect(downloadFollow_);
    downloader_ = downloader;
    // The state at the start is remembered so that a download which was already Done when the page
    // opened does not count as just finished and start an install by itself.
    lastState_ = downloader ? std::optional<UpdateDownloadState>(downloader->value().state) : std::nullopt;
    if (downloader)
        downloadFollow_ = connect(downloader, &UpdateDownloader::changed, this, &AboutPageModel::onDownloadChanged);
}

void AboutPageModel::onDownloadChanged()
{
    if (!downloader_)
        return;
    const UpdateDownloadState state = downloader_->value().state;
    // True only on the step into Done: Verifying then Done counts, while a further signal in Done
    // does not, so the install is started once.
    const bool finished = state == UpdateDownloadState::Done && lastState_ != UpdateDownloadState::Done;
    lastState_ = state;
    Q_EMIT changed();
    // A download that finishes while the page looks on goes straight to the question.
    if (finished && downloader_->value().filePath)
        install();
}

std::optional<UpdateDownloadTask> AboutPageModel::downloadTask() const
{
    return downloader_ ? std::optional<UpdateDownloadTask>(downloader_->value()) : std::nullopt;
}

// The install text goes before the task's state, because the package remains Done while it is
// being installed and would otherwise read "可以安装".
QString AboutPageModel::downloadPhase() const
{
    if (installing_)
        return QStringLiteral("正在安装");
    const std::optional<UpdateDownloadTask> task = downloadTask();
    switch (task ? task->state : UpdateDownloadState::Idle) {
    case UpdateDownloadState::Downloading: return QStringLiteral("正在下载");
    case UpdateDownloadState::Paused: return QStringLiteral("已暂停");
    case UpdateDownloadState::Verifying: return QStringLiteral("正在校验");
    case UpdateDownloadState::Done: return QStringLiteral("可以安装");
    case UpdateDownloadState::Failed: return QStringLiteral("下载失败");
    case UpdateDownloadState::Idle: break;
    }
    return {};
}

QString AboutPageModel::downloadAmount() const
{
    const std::optional<UpdateDownloadTask> task = downloadTask();
    if (!task)
        return {};
    QString amount = formatByteSize(task->received);
    // A total of 0 or less means the size is not known, so only the received bytes are shown.
    if (task->total > 0)
        amount += QStringLiteral(" / ") + formatByteSize(task->total);
    return amount;
}

std::optional<double> AboutPageModel::downloadFraction() const
{
    const std::optional<UpdateDownloadTask> task = downloadTask();
    if (!task || task->total <= 0)
        return std::nullopt;
    // 3 of 12 MB gives 0.25. The clamp holds the bar at full if more bytes arrive than the total
    // announced.
    return std::clamp(double(task->received) / double(task->total), 0.0, 1.0);
}

// At 3 of 12 MB this reads "3.0 MB / 12.0 MB · 25%", followed by the rate if one is known. Without
// a total the percentage is left out, so there is no gap between the separators.
QString AboutPageModel::downloadDetail() const
{
    const std::optional<UpdateDownloadTask> task = downloadTask();
    if (!task)
        return {};
    QStringList parts{downloadAmount()};
    if (const std::optional<double> fraction = downloadFraction())
        parts << QString::number(qRound(*fraction * 100)) + QStringLiteral("%");
    if (task->bytesPerSecond)
        parts << formatByteSize(*task->bytesPerSecond) + QStringLiteral("/s");
    return parts.join(QStringLiteral(" · "));
}

QCoro::Task<void> AboutPageModel::startDownload()
{
    QPointer<UpdateDownloader> downloader = this->downloader();
    if (!downloader)
        co_return;
    // The page learns of the download now being followed before it starts to run.
    Q_EMIT changed();
    co_await downloader->start();
}

void AboutPageModel::pauseDownload()
{
    if (downloader_)
        downloader_->pause();
}

QCoro::Task<void> AboutPageModel::resumeDownload()
{
    // A download already followed is resumed as it is; the slot is asked only when none is
    // followed. Pausing and cancelling never ask it, since they make sense only for a download at
    // hand.
    QPointer<UpdateDownloader> downloader = downloader_ ? downloader_.data() : this->downloader();
    if (!downloader)
        co_return;
    co_await downloader->resume();
}

void AboutPageModel::cancelDownload()
{
    if (downloader_)
        downloader_->cancel();
}

// Reached from the button and from onDownloadChanged(), so installing_ keeps a second call out
// while the first still waits for the user. The manifest is a copy held by the coroutine and stays
// valid even if the available one changes during the wait.
QCoro::Task<void> AboutPageModel::install()
{
    const std::optional<UpdateManifest> manifest = availableManifest();
    if (installing_ || !downloader_ || !manifest)
        co_return;
    installHint_.reset();
    installing_ = true;
    Q_EMIT changed();
    // What was set on the model comes before the controller's. With neither, the installer is null
    // and the question is empty.
    const std::shared_ptr<PackageInstaller> installer =
        installer_ ? installer_ : controller_ ? controller_->installer() : nullptr;
    const UpdateInstallConfirm confirm = confirm_ ? confirm_ : controller_ ? controller_->confirmInstall()
                                                                          : UpdateInstallConfirm{};
    QPointer<AboutPageModel> self(this);
    // Collected in a local because the model may be gone when the wait ends; it moves to the
    // member only after the test of self.
    std::optional<QString> hint;
    try {
        const UpdateInstallOutcome outcome =
            co_await installUpdatePackage(downloader_, installer, *manifest, confirm);
        if (outcome == UpdateInstallOutcome::permissionNeeded)
            hint = QStringLiteral("请在系统设置中允许本应用「安装未知应用」，返回后点「安装」");
    } catch (const UpdateInstallException &failure) {
        hint = failure.message();
    } catch (const std::exception &) {
        hint = QStringLiteral("无法启动安装");
    }
    if (!self)
        co_return;
    installHint_ = hint;
    // Cleared on success and failure alike, and before the signal, so that the refresh shows the
    // final state and the user can try again.
    installing_ = false;
    Q_EMIT changed();
}

// This and the two below go through open(), so they share one error message and each new attempt
// clears it.
QCoro::Task<void> AboutPageModel::openDownload() { return open(downloadLink()); }

QCoro::Task<void> AboutPageModel::openMarket() { return open(updateStoreTapUrl()); }

QCoro::Task<void> AboutPageModel::openCopyrightLink() { return open(officialDownloadUrl()); }

} // namespace orvane

#include "moc_about_page_model.cpp"
