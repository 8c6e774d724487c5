/*
 * Fetches one package into a private folder from one of several links, continuing a partial file
 * where it can, and hands it over after its SHA-256 matches. start() drives a chain of coroutines:
 * the folder is prepared, the links are ranked and tried in turn, and the finished part is hashed
 * and renamed. Byte counts flow from the body transfer through note() into task_, which send()
 * replaces before it emits changed. Starting, pausing, cancelling and disposing raise a shared
 * generation number, and a chain that wakes to a different number gives up.
 */
#include "update/download/update_downloader.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/transport/http1_client.h"
#include "core/transport/http_exchange.h"
#include "platform/private_file_io.h"
#include "update/download/update_body_transfer.h"
#include "update/download/update_digest.h"
#include "update/download/update_file_name.h"
#include "update/download/update_link_probes.h"
#include "update/package_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <exception>

namespace orvane {
namespace {

QString downloadBrokenText() { return QStringLiteral("网络中断，可点「继续」从断点接着下载"); }
QString downloadStatusText(int status) { return QStringLiteral("下载失败（HTTP %1），请重试").arg(status); }
QString missingDigestText() { return QStringLiteral("更新清单缺少校验值，已停止安装"); }
QString digestMismatchText() { return QStringLiteral("文件校验失败，请重新下载"); }
QString installStartText() { return QStringLiteral("无法启动安装"); }

// Removes a file the download no longer wants; a failure only leaves it for the next start.
void dropUpdateFile(const QString &path)
{
    try {
        removePrivateFile(path);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("update download: cannot remove a file: ") + QString::fromUtf8(failure.what()));
    }
}

} // namespace

QString defaultUpdateDownloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/orvane_update");
}

UpdateDownloader::UpdateDownloader(QString fileName, QString expectedSha256, qint64 expectedSize, QStringList links,
                                   UpdateDownloaderPorts ports, QObject *parent)
    : QObject(parent),
      links_(std::move(links)),
      expectedSha256_(std::move(expectedSha256)),
      expectedSize_(expectedSize),
      fileName_(std::move(fileName)),
      timers_(ports.timers ? *ports.timers : systemTimers()),
      clock_(ports.clock ? *ports.clock : monotonicClock()),
      folder_(QDir::cleanPath(ports.folder ? ports.folder() : defaultUpdateDownloadFolder()))
{
    if (links_.isEmpty())
        throw FormatException(QStringLiteral("an update download needs a link"));
    // The name is joined to the folder: nothing may lead out of it or hide in it.
    if (fileName_.isEmpty() || fileName_.startsWith(QLatin1Char('.')) || updateFileNameCharacters(fileName_) != fileName_)
        throw FormatException(QStringLiteral("not a package file name"));
    // Ownership passes from the smart pointer to the QObject parent; dispose() schedules the
    // deletion itself and nulls http_.
    http_ = makeHttpClient().release();
    http_->setParent(this);
    pulse_ = timers_.createTimer([this] { onPulse(); });
    // A negative size is shown as 0, which means an unknown total.
    task_.total = std::max<qint64>(expectedSize_, 0);
}

UpdateDownloader::~UpdateDownloader() { dispose(); }

// Surrounding spaces and upper-case digits in the digest are accepted, since verify() normalises
// it the same way before comparing.
bool UpdateDownloader::expectsPackage() const
{
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    return expectedSize_ > 0 && sha256.match(expectedSha256_.trimmed().toLower()).hasMatch();
}

QString UpdateDownloader::partPath() const { return folder_ + QLatin1Char('/') + fileName_ + QStringLiteral(".part"); }

QString UpdateDownloader::finalPath() const { return folder_ + QLatin1Char('/') + fileName_; }

QCoro::Task<void> UpdateDownloader::start()
{
    const UpdateDownloadState state = task_.state;
    // A run in progress or a finished package makes a second call a no-op; Idle, Paused and Failed
    // go on.
    if (disposed_ || state == UpdateDownloadState::Downloading || state == UpdateDownloadState::Verifying
        || state == UpdateDownloadState::Done)
        co_return;
    // Without the digest nothing downloaded could ever be installed, and without the size the
    // body would have no bound: neither is asked for.
    if (!expectsPackage()) {
        ++generation_;
        fail(missingDigestText());
        co_return;
    }
    // The number identifies this run. If it is 3, a pause makes it 4 and the next start 5, so the
    // old coroutine waking late sees 5 instead of 3 and leaves the new run alone.
    const quint64 generation = ++generation_;
    lastNoted_ = sampleBytes_ = task_.received;
    sampleTime_ = clock_.nowMicros();
    send(task_.next(UpdateDownloadState::Downloading));
    startPulse();
    co_await run(generation);
}

// Unlike start(), this does nothing from Idle, so a cancelled download is not brought back by a
// late click.
QCoro::Task<void> UpdateDownloader::resume()
{
    if (task_.state != UpdateDownloadState::Paused && task_.state != UpdateDownloadState::Failed)
        co_return;
    co_await start();
}

// Only the Downloading state can be paused; a package being verified runs on to its result.
void UpdateDownloader::pause()
{
    if (disposed_ || task_.state != UpdateDownloadState::Downloading)
        return;
    ++generation_;
    stopPulse();
    stopTransfers();
    // The count comes from the file because the last value sent may lag behind it. stopTransfers()
    // has to come first: it closes the file, which flushes buffered bytes into the measured
    // length.
    send(task_.next(UpdateDownloadState::Paused, partLengthOnDisk()));
}

// Returns to Idle from any state, dropping a verified package as well as a part. The transfer is
// stopped before the files go, so nothing is still writing to them.
void UpdateDownloader::cancel()
{
    if (disposed_)
        return;
    ++generation_;
    // Forgetting the order makes the next start measure the links again, whereas a pause keeps it.
    ranking_.reset();
    stopPulse();
    stopTransfers();
    dropUpdateFile(partPath());
    dropUpdateFile(finalPath());
    send(task_.next(UpdateDownloadState::Idle, 0));
}

void UpdateDownloader::dispose()
{
    if (disposed_)
        return;
    // Set first, so that send() emits nothing more while the rest is taken down; it also makes the
    // destructor's call harmless after an explicit one.
    disposed_ = true;
    stopPulse();
    // The object can outlive its disposal, so waiting coroutines need the changed number as well
    // as the null check on self.
    ++generation_;
    stopTransfers();
    if (http_)
        http_->deleteLater(); // its replies were aborted above; the client goes with them
    http_ = nullptr;
}

// Turns an exception from any step, such as a file that cannot be opened, into a Failed state that
// can be resumed, and keeps it from reaching the caller of start().
QCoro::Task<void> UpdateDownloader::run(quint64 generation)
{
    // The coroutine frame can outlive the downloader, so each wait is followed by a look at this
    // pointer before any member is used.
    QPointer<UpdateDownloader> self(this);
    bool broke = false;
    try {
        co_await runSteps(generation);
    } catch (const std::exception &failure) {
        if (self)
            debugLog(QStringLiteral("update download failed: ") + QString::fromUtf8(failure.what()));
        broke = true;
    }
    if (!broke || !self)
        co_return;
    stopTransfers();
    if (generation_ != generation)
        co_return;
    fail(downloadBrokenText(), partLengthOnDisk());
}

QCoro::Task<void> UpdateDownloader::runSteps(quint64 generation)
{
    QPointer<UpdateDownloader> self(this);
    prepareFolder();
    const qint64 onDisk = partLength();
    // A slot on changed may have paused or cancelled during the send in start(), before this run
    // did anything.
    if (generation_ != generation)
        co_return;
    sendPosition(onDisk);
    // A previous run may have ended after the last byte but before verification; then no link
    // needs to be asked.
    if (expectedSize_ > 0 && onDisk == expectedSize_) {
        co_await verify(generation);
        co_return;
    }
    const std::optional<QStringList> ranked = co_await rank(generation);
    if (!self || generation_ != generation || !ranked)
        co_return;
    QString lastError;
    // Each failed link leaves its bytes in the part, and the next attempt measures the file again
    // and goes on from there.
    for (int i = 0; i < int(ranked->size()); ++i) {
        const QString link = ranked->at(i);
        const Attempt tried = co_await attempt(generation, link, i == int(ranked->size()) - 1);
        if (!self || generation_ != generation || tried.outcome == Outcome::Aborted)
            co_return;
        if (tried.outcome == Outcome::Complete) {
            co_await verify(generation);
            co_return;
        }
        lastError = tried.error;
        demote(link);
    }
    // Every link failed, so the measured order is worth nothing and the next start probes afresh.
    ranking_.reset();
    fail(lastError.isEmpty() ? downloadBrokenText() : lastError, partLengthOnDisk());
}

// Gives the links in the order to try them, or none when the run was replaced during the probing.
// Callers get a copy, because demote() reorders ranking_ while runSteps() still walks its own
// list.
QCoro::Task<std::optional<QStringList>> UpdateDownloader::rank(quint64 generation)
{
    // A ranking from before a pause is used again, so resuming skips the probes.
    if (ranking_)
        co_return QStringList(*ranking_);
    if (links_.size() == 1) {
        ranking_ = links_;
        co_return QStringList(links_);
    }
    QPointer<UpdateDownloader> self(this);
    UpdateLinkProbes *probes = new UpdateLinkProbes(*http_, links_, timers_, clock_, kProbeBudget, kProbeBytes, this);
    probes_ = probes;
    const OneShot done = probes->done();
    co_await done.wait();
    // Pause, cancel and dispose stop the probes and schedule their deletion, so the raw pointer
    // may dangle here; it is used only while the generation still matches.
    if (!self || generation_ != generation)
        co_return std::nullopt;
    ranking_ = rankUpdateLinks(links_, probes->scores());
    probes_ = nullptr;
    probes->deleteLater();
    co_return QStringList(*ranking_);
}

// Moves a failed link to the end for later runs: with a, b, c and a failing, the order becomes b,
// c, a, and a resume after a pause begins with b.
void UpdateDownloader::demote(const QString &link)
{
    if (!ranking_ || !ranking_->removeOne(link))
        return;
    ranking_->append(link);
}

// Tries one link from the current end of the part. The outcome is Complete when the part is ready
// for verification, Failed when the next link should be tried, and Aborted when the run was
// replaced. `last` permits starting over from byte 0 when the server ignores the range, since no
// other link is left that might continue the part.
QCoro::Task<UpdateDownloader::Attempt> UpdateDownloader::attempt(quint64 generation, QString link, bool last)
{
    QPointer<UpdateDownloader> self(this);
    const qint64 onDisk = partLength();
    if (generation_ != generation)
        co_return Attempt{Outcome::Aborted, {}};
    sendPosition(onDisk);
    if (expectedSize_ > 0 && onDisk == expectedSize_)
        co_return Attempt{Outcome::Complete, {}};

    const QUrl url(link);
    // A malformed link or another scheme counts as a failed link, so the loop moves on to the next
    // one.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return Attempt{Outcome::Failed, downloadBrokenText()};
    QNetworkRequest request(url);
    useHttp1(request);
    // Byte offsets must be those of the file itself, not of a compressed stream.
    request.setRawHeader("accept-encoding", "identity");
    // With 1000 bytes on disk this asks for "bytes=1000-", everything from the first missing byte.
    if (onDisk > 0)
        request.setRawHeader("range", "bytes=" + QByteArray::number(onDisk) + '-');
    QPointer<UpdateBodyTransfer> transfer = new UpdateBodyTransfer(http_->get(request), timers_, kStallLimit, this);
    transfer_ = transfer;
    const OneShot head = transfer->head();
    co_await head.wait();
    if (!self || generation_ != generation || !transfer)
        co_return Attempt{Outcome::Aborted, {}};
    // The head wait also settles when the reply failed or the time ran out, so its end alone does
    // not mean there is a status.
    if (!transfer->hasHead()) {
        stopTransfers();
        co_return Attempt{Outcome::Failed, downloadBrokenText()};
    }

    const int status = transfer->status();
    qint64 offset = -1;
    if (status == 416 && onDisk > 0) {
        // The part already holds everything the server has: verification decides.
        stopTransfers();
        co_return Attempt{Outcome::Complete, {}};
    }
    // The range must begin exactly where the part ends. With 1000 bytes on disk, "bytes
    // 1000-4999/5000" is accepted; any other start would leave a gap or repeat bytes in the file.
    if (status == 206 && onDisk > 0 && contentRangeStart(transfer->header("content-range")) == onDisk)
        offset = onDisk;
    else if (status == 200 && (onDisk == 0 || last))
        offset = 0;
    if (offset < 0) {
        stopTransfers();
        // A server that ignored the range while another link may honour it.
        co_return Attempt{Outcome::Failed, status == 200 ? downloadBrokenText() : downloadStatusText(status)};
    }
    co_return co_await takeBody(generation, transfer, offset);
}

// Streams the body into the part from `offset` and judges how it ended. A cut body counts as
// complete here when the full size is reached, and the digest has the last word.
QCoro::Task<UpdateDownloader::Attempt> UpdateDownloader::takeBody(quint64 generation,
                                                                  QPointer<UpdateBodyTransfer> transfer, qint64 offset)
{
    QPointer<UpdateDownloader> self(this);
    const qint64 length = transfer->contentLength();
    const qint64 total = expectedSize_ > 0 ? expectedSize_ : (length >= 0 ? length + offset : 0);
    sendPosition(offset, total);
    std::unique_ptr<QFile> sink = openPrivateFileForWrite(partPath(), offset);
    // A body that runs past the manifest's size is cut there rather than fill the disk; the
    // digest then tells whether what was kept is the package.
    const qint64 cap = std::max<qint64>(expectedSize_ - offset, 0);
    // Bytes that came with the head are written before this call returns, so the callback can
    // already run inside it, and a slot may pause the download from there. The transfer is deleted
    // later, not at once, so asking it for done() below still works.
    transfer->takeBody(std::move(sink), cap, [this, generation, offset](qint64 written) {
        if (generation_ == generation)
            note(offset + written, false);
    });
    const OneShot done = transfer->done();
    co_await done.wait();
    if (!self || generation_ != generation || !transfer)
        co_return Attempt{Outcome::Aborted, {}};
    // The results are read out before stopTransfers() gives the transfer up.
    const UpdateBodyTransfer::Ending ending = transfer->ending();
    const qint64 count = offset + transfer->written();
    stopTransfers();
    if (ending == UpdateBodyTransfer::Ending::Failed)
        co_return Attempt{Outcome::Failed, downloadBrokenText()};
    sendPosition(count);
    // A reply can end without an error and still be short; the part is kept so that another link
    // can supply the rest.
    if (expectedSize_ > 0 && count < expectedSize_)
        co_return Attempt{Outcome::Failed, downloadBrokenText()};
    co_return Attempt{Outcome::Complete, {}};
}

// Hashes the part and gives it its final name only on a match. Exceptions from the file operations
// go up to run().
QCoro::Task<void> UpdateDownloader::verify(quint64 generation)
{
    stopPulse();
    send(task_.next(UpdateDownloadState::Verifying));
    const QString expected = expectedSha256_.trimmed().toLower();
    if (expected.isEmpty()) {
        fail(missingDigestText());
        co_return;
    }
    QPointer<UpdateDownloader> self(this);
    const std::optional<QString> digest = co_await sha256OfUpdateFile(partPath());
    // Hashing runs on a worker thread, and a cancel meanwhile has already removed the files and
    // set its own state.
    if (!self || generation_ != generation)
        co_return;
    if (digest && *digest == expected) {
        removePrivateFile(finalPath());
        renamePrivateFile(partPath(), finalPath());
        send(task_.next(UpdateDownloadState::Done, privateFileSize(finalPath()).value_or(0), std::nullopt, finalPath()));
        co_return;
    }
    // An unreadable part is treated like a wrong digest: it is removed and the count returns to 0,
    // because continuing from bad bytes could not lead to a match.
    dropUpdateFile(partPath());
    send(task_.next(UpdateDownloadState::Failed, 0, std::nullopt, std::nullopt, digestMismatchText()));
}

// Returns the path of a package whose digest matches now, and throws in every other case. A cancel
// during the hashing changes the generation and so ends in an exception too.
QCoro::Task<QString> UpdateDownloader::verifiedPackagePath()
{
    if (disposed_ || task_.state != UpdateDownloadState::Done || !task_.filePath)
        throw UpdateInstallException(installStartText());
    const QString expected = expectedSha256_.trimmed().toLower();
    if (expected.isEmpty())
        throw UpdateInstallException(missingDigestText());
    const quint64 generation = generation_;
    const QString path = *task_.filePath;
    QPointer<UpdateDownloader> self(this);
    // Hashed again from the file as it is now: what was verified earlier may have been
    // replaced since, and only these bytes may reach the installer.
    const std::optional<QString> digest = co_await sha256OfUpdateFile(path);
    if (!self || disposed_ || generation_ != generation || task_.state != UpdateDownloadState::Done)
        throw UpdateInstallException(installStartText());
    if (!digest || *digest != expected) {
        debugLog(QStringLiteral("update package changed after verification; refused"));
        // With the file gone and the state Failed, resume() can fetch the package again.
        dropUpdateFile(path);
        send(task_.next(UpdateDownloadState::Failed, 0, std::nullopt, std::nullopt, digestMismatchText()));
        throw UpdateInstallException(digestMismatchText());
    }
    co_return path;
}

// The installer is held by value, so it stays alive across both waits. After the first one nothing
// of this object is used, only the local path.
QCoro::Task<void> UpdateDownloader::handOver(std::shared_ptr<PackageInstaller> installer)
{
    if (!installer)
        throw UpdateInstallException(installStartText());
    const QString path = co_await verifiedPackagePath();
    co_await installer->installApk(path);
}

// Used where a state is being reported and an exception would get in the way: a file that cannot
// be measured counts as 0. partLength() lets the exception through and may delete the file.
qint64 UpdateDownloader::partLengthOnDisk() const
{
    try {
        return privateFileSize(partPath()).value_or(0);
    } catch (const std::exception &) {
        return 0;
    }
}

qint64 UpdateDownloader::partLength()
{
    const qint64 length = privateFileSize(partPath()).value_or(0);
    // A part longer than the package cannot be a beginning of it: 6000 bytes for a 5000-byte
    // package are removed and the download starts from 0.
    if (expectedSize_ > 0 && length > expectedSize_) {
        removePrivateFile(partPath());
        return 0;
    }
    return length;
}

void UpdateDownloader::prepareFolder()
{
    // A link (or anything but a folder) under the folder's name goes, itself and never its
    // target, so that nothing is written or deleted outside.
    const QFileInfo info(folder_);
    // The link test stands on its own because exists() follows links and is false for one whose
    // target is missing.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        removePrivateFile(folder_);
    makePrivateFolder(folder_);
    // Only one package is kept: everything else in the folder goes with every start.
    purgePrivateFolder(folder_, {fileName_ + QStringLiteral(".part"), fileName_});
}

void UpdateDownloader::send(UpdateDownloadTask task)
{
    if (disposed_)
        return;
    // Stored before the signal, so a slot reads the new value. Slots on this thread run inside the
    // emit and may pause or cancel, which is why callers check the generation or state again.
    task_ = std::move(task);
    Q_EMIT changed();
}

// Restarts the rate sample at the given position. Continuing at 1000 bytes, the next rate counts
// only what came after them, not the bytes from an earlier run.
void UpdateDownloader::sendPosition(qint64 received, std::optional<qint64> total)
{
    lastNoted_ = sampleBytes_ = received;
    sampleTime_ = clock_.nowMicros();
    send(task_.next(UpdateDownloadState::Downloading, received, total));
}

void UpdateDownloader::fail(const QString &text, std::optional<qint64> received)
{
    stopPulse();
    send(task_.next(UpdateDownloadState::Failed, received, std::nullopt, std::nullopt, text));
}

std::chrono::milliseconds UpdateDownloader::sinceSample() const
{
    return std::chrono::milliseconds((clock_.nowMicros() - sampleTime_) / 1000);
}

// Takes a new byte count and sends it when due. A count held back is still remembered in
// lastNoted_, so the pulse can send it later even if no further chunk arrives.
void UpdateDownloader::note(qint64 count, bool forcedGap)
{
    lastNoted_ = count;
    const std::chrono::milliseconds elapsed = sinceSample();
    const bool due = forcedGap ? (count > task_.received && elapsed >= kProgressPulse)
                               : shouldEmitDownloadProgress(elapsed, count, task_.received, task_.total);
    if (!due)
        return;
    // From 1000 to 251000 bytes in 500 ms gives 500000 bytes per second. A sample under 1 ms gives
    // none, and next() keeps the previous rate.
    const std::optional<qint64> rate = downloadBytesPerSecond(count - sampleBytes_, elapsed);
    sampleBytes_ = count;
    sampleTime_ = clock_.nowMicros();
    send(task_.next(UpdateDownloadState::Downloading, count, std::nullopt, std::nullopt, std::nullopt, rate));
}

void UpdateDownloader::onPulse()
{
    if (disposed_ || task_.state != UpdateDownloadState::Downloading)
        return;
    note(lastNoted_, true);
    // note() may have emitted changed, and a slot may have paused or disposed, so the state is
    // checked again before the timer is re-armed.
    if (!disposed_ && task_.state == UpdateDownloadState::Downloading)
        pulse_->start(kProgressPulse);
}

void UpdateDownloader::startPulse() { pulse_->start(kProgressPulse); }

void UpdateDownloader::stopPulse()
{
    if (pulse_)
        pulse_->stop();
}

void UpdateDownloader::stopTransfers()
{
    if (UpdateBodyTransfer *transfer = transfer_) {
        // Cleared before stop(), which settles the waits, so a nested call finds nothing left to
        // stop. Deletion is deferred because a pause can come from a slot run by the transfer's
        // own chunk callback, with the transfer still on the call stack.
        transfer_ = nullptr;
        transfer->stop();
        transfer->deleteLater();
    }
    if (UpdateLinkProbes *probes = probes_) {
        probes_ = nullptr;
        probes->stop();
        probes->deleteLater();
    }
}

} // namespace orvane

#include "moc_update_downloader.cpp"
