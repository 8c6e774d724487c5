#pragma once

#include "core/base/time_source.h"
#include "update/download/update_download_task.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvane {

class PackageInstaller;
class UpdateBodyTransfer;
class UpdateLinkProbes;

// The user's cache folder joined with "orvane_update": readable by the user alone, never a
// guessable name in the shared temporary folder that another local user could create first.
QString defaultUpdateDownloadFolder();

// What a downloader reaches the system through; each has a live default.
struct UpdateDownloaderPorts
{
    TimerSource *timers = nullptr;   // the system timers when none
    Clock *clock = nullptr;          // a monotonic clock when none
    std::function<QString()> folder; // defaultUpdateDownloadFolder when empty
};

// Fetches one update package into the private update folder, resumes an interrupted download
// with range requests, tries the fastest of its links first, and verifies the finished file
// against the manifest's SHA-256 off the UI thread. Its progress is `value()`, announced by
// `changed`. Every step of a download carries the generation it began with and stops quietly
// when a start, pause, cancel or dispose moved it on, so nothing of an older run lands.
//
// The folder is 0700 and its files 0600; no link in it is followed, and every start deletes
// whatever else it holds (links themselves, never their targets). Only a package with a
// digest and a size is downloaded; a body that runs past that size is cut off there and left
// to verification.
class UpdateDownloader : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kProbeBudget{3'000};
    static constexpr std::chrono::milliseconds kStallLimit{15'000};
    static constexpr std::chrono::milliseconds kProgressPulse{500};
    static constexpr qint64 kProbeBytes = 262'144;

    // `links` holds at least one; a file name outside the package-name characters (or one that
    // begins with ".") is refused with FormatException. An expected size of 0 or less is unknown,
    // and then nothing is downloaded.
    UpdateDownloader(QString fileName, QString expectedSha256, qint64 expectedSize, QStringList links,
                     UpdateDownloaderPorts ports = {}, QObject *parent = nullptr);
    ~UpdateDownloader() override;

    const UpdateDownloadTask &value() const { return task_; }
    const QStringList &links() const { return links_; }
    const QString &url() const { return links_.first(); }
    const QString &expectedSha256() const { return expectedSha256_; }
    qint64 expectedSize() const { return expectedSize_; }
    const QString &fileName() const { return fileName_; }
    const QString &folderPath() const { return folder_; }
    QString partPath() const;
    QString finalPath() const;
    bool disposed() const { return disposed_; }
    // The links in the order the last probe ranked them (a failed link moved to the end);
    // none before a probe ran, after a cancel, or after every link failed.
    const std::optional<QStringList> &ranking() const { return ranking_; }

    // Whether the manifest names what to download: a SHA-256 (64 hex digits, in any case and
    // around blanks) and a size above 0. Without both a start fails at once, asking nothing,
    // with "更新清单缺少校验值，已停止安装".
    bool expectsPackage() const;

    // Begins or continues the download; completes when it ended in Done, Failed or a quiet
    // stop. Does nothing while Downloading, Verifying or Done.
    QCoro::Task<void> start();
    // Only while Downloading: the partial file stays for a later start.
    void pause();
    // From Paused or Failed: start().
    QCoro::Task<void> resume();
    // Stops, deletes the partial and the final file, back to Idle.
    void cancel();
    // Stops everything at once; no value is sent any more.
    void dispose();

    // The verified package, hashed again now (off the UI thread): its path when the final file
    // is still a regular file with the expected digest (and size, when known). Anything else
    // (not Done, the file changed, gone or replaced by a link, a cancel meanwhile) fails with
    // UpdateInstallException; a changed file is deleted and the download turns Failed with
    // "文件校验失败，请重新下载".
    QCoro::Task<QString> verifiedPackagePath();
    // verifiedPackagePath() and then installApk on the installer with that path: the only way
    // a package reaches the installer.
    QCoro::Task<void> handOver(std::shared_ptr<PackageInstaller> installer);

Q_SIGNALS:
    void changed();

private:
    enum class Outcome { Aborted, Complete, Failed };
    struct Attempt
    {
        Outcome outcome = Outcome::Aborted;
        QString error; // for Failed
    };

    QCoro::Task<void> run(quint64 generation);
    QCoro::Task<void> runSteps(quint64 generation);
    QCoro::Task<Attempt> takeBody(quint64 generation, QPointer<UpdateBodyTransfer> transfer, qint64 offset);
    QCoro::Task<std::optional<QStringList>> rank(quint64 generation);
    QCoro::Task<Attempt> attempt(quint64 generation, QString link, bool last);
    QCoro::Task<void> verify(quint64 generation);
    void demote(const QString &link);

    // The part file's length, 0 when there is none; a part longer than the expected size is
    // deleted and counts as 0.
    qint64 partLength();
    qint64 partLengthOnDisk() const;
    void prepareFolder();
    void send(UpdateDownloadTask task);
    // Sends Downloading at a count that did not come through the progress rules (a start, a
    // new reply, the end of a body) and starts the rate sample there.
    void sendPosition(qint64 received, std::optional<qint64> total = std::nullopt);
    void fail(const QString &text, std::optional<qint64> received = std::nullopt);
    void note(qint64 count, bool forcedGap);
    void onPulse();
    void startPulse();
    void stopPulse();
    // Cuts the running attempt and the probes loose: their replies are aborted and their
    // waits settled, so the steps that wait on them wake up to a newer generation.
    void stopTransfers();
    std::chrono::milliseconds sinceSample() const;

    QStringList links_;
    QString expectedSha256_;
    qint64 expectedSize_;
    QString fileName_;
    TimerSource &timers_;
    Clock &clock_;
    QString folder_;
    // Children of the downloader, dropped with deleteLater (a stop may come from inside one of
    // their own signals) and deleted with it at the latest.
    QPointer<QNetworkAccessManager> http_;
    quint64 generation_ = 0;
    QPointer<UpdateBodyTransfer> transfer_;
    QPointer<UpdateLinkProbes> probes_;
    bool disposed_ = false;
    std::unique_ptr<Timer> pulse_;
    qint64 lastNoted_ = 0;
    qint64 sampleBytes_ = 0;
    Instant sampleTime_ = 0;
    std::optional<QStringList> ranking_;
    UpdateDownloadTask task_;
};

} // namespace orvane
