/*
 * Keeps chat files on disk in keyed folders and gets them there from bytes, a local copy, the NIM
 * SDK or HTTP. cachedFilePath derives an entry's path from the root and the ChatFileRef, so the
 * other methods find the same entry again without an index. ensureLocal goes through the existing
 * entry, the local file, the SDK and HTTP in that order. open() does not fetch, so openOrDownload
 * runs ensureLocal before it. The remembered private root is shared by the whole process; the
 * cache's other settings are in services_.
 */
#include "media/files/chat_file_cache.h"

#include "core/async/deadline.h"
#include "core/records/chat_media.h"
#include "core/base/debug_log.h"
#include "core/base/file_names.h"
#include "core/base/md5.h"
#include "imsdk/nim_storage_service.h"
#include "media/files/cache_files.h"
#include "media/files/chat_file_errors.h"
#include "media/host_channel.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::media {
namespace {

// Up to and including this size a file is hashed or copied in memory on the calling thread; above
// it, hashing goes to a worker and copying runs in blocks.
constexpr qint64 kInMemoryCopyMaxBytes = 1048576;
constexpr std::chrono::seconds kNimDownloadLimit{45};

std::optional<QString> &rememberedPrivateRoot()
{
    static std::optional<QString> root; // one per process, like the host it comes from
    return root;
}

bool harnessFlagSet() { return qEnvironmentVariable("ORVANE_TEST_HARNESS") == QLatin1String("true"); }

QString fallbackPrivateRoot(bool testHarness)
{
    if (testHarness)
        return QDir::current().filePath(QStringLiteral("orvane_test_files"));
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home + QStringLiteral("/Documents");
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return local;
    return QDir::currentPath();
}

// Types that run code when the system "opens" them: shown in their folder instead.
bool chatFileIsRisky(const QString &name)
{
    static const QStringList risky = {"exe", "com", "bat", "cmd", "scr", "pif", "msi", "msp", "cpl", "ps1",
                                      "psm1", "vbs", "vbe", "js", "jse", "wsf", "wsh", "hta", "jar", "lnk",
                                      "reg", "sh", "desktop", "appimage", "run", "app", "dll", "sys", "inf"};
    return risky.contains(fileExtOf(name, QString()));
}

// An unreadable file gives an empty digest, which cannot equal a valid one, so callers see a
// mismatch instead of an exception.
QString md5OfFileOrEmpty(const QString &path)
{
    try {
        return md5HexOfFileChunked(path);
    } catch (const std::exception &) {
        return {};
    }
}

QFuture<QString> md5OfFileInWorker(const QString &path)
{
    return QtConcurrent::run(&md5OfFileOrEmpty, path);
}

// Creates the entry's folder and clears a link planted under the entry's name (it is
// replaced, never followed); false when the entry would not lie inside the folder.
bool prepareEntryFolder(const QString &entry)
{
    const QFileInfo info(entry);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // The link has to go before the check below, since pathInsideFolder refuses any symlink.
    if (info.isSymLink())
        QFile::remove(entry);
    return pathInsideFolder(info.absolutePath(), info.fileName()).has_value();
}

// The random suffix keeps two downloads of one entry apart, and staying in the entry's folder lets
// the finished file be renamed in.
QString chatPartPath(const QString &entry)
{
    return entry + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

// Names the entry's folder by the best identity at hand: content digest, then URL, then cleaned
// name. The letter in front keeps the three kinds from colliding. With a digest, the same content
// sent under two URLs shares one folder.
QString chatFileEntryKey(const ChatFileRef &ref)
{
    const QString md5 = ref.md5.trimmed();
    if (isValidMd5(md5))
        return QStringLiteral("m") + md5;
    const QString url = ref.url.trimmed();
    if (!url.isEmpty())
        return QStringLiteral("u") + md5Hex(url.toUtf8());
    return QStringLiteral("n") + md5Hex(safeCacheFileName(fileNameOnly(ref.name)).toUtf8());
}

// Asks the host and remembers the answer for the process, so testHarness matters only until a root
// is stored. A missing host or an empty reply leads to the fallback, which is remembered too;
// other exceptions pass through and store nothing.
QCoro::Task<QString> appPrivateFilesRoot(HostChannel &photo, bool testHarness)
{
    std::optional<QString> &remembered = rememberedPrivateRoot();
    if (remembered && !remembered->isEmpty()) {
        QString copy = *remembered; // co_return of a stored value would move it out
        co_return copy;
    }
    QString answer;
    try {
        auto call = photo.invoke(QStringLiteral("appFilesDir"), {});
        const QVariant reply = co_await call;
        answer = reply.toString();
    } catch (const HostChannelMissing &) {
        answer.clear();
    }
    const QString root = answer.isEmpty() ? fallbackPrivateRoot(testHarness) : answer;
    rememberedPrivateRoot() = root;
    co_return root;
}

void forgetPrivateFilesRootForTests() { rememberedPrivateRoot().reset(); }

ChatFileCache::ChatFileCache(ChatFileServices services) : services_(std::move(services))
{
    // Filled in here so that later code can use both pointers without a null test; storage may
    // stay null and is checked where it is used.
    if (!services_.photo)
        services_.photo = &desktopPhotoChannel();
    if (!services_.timers)
        services_.timers = &systemTimers();
}

bool ChatFileCache::testHarness() const { return services_.testHarness.value_or(harnessFlagSet()); }

QCoro::Task<QString> ChatFileCache::root()
{
    if (services_.root) {
        QString copy = *services_.root; // co_return of a member would move it out
        co_return copy;
    }
    auto resolve = appPrivateFilesRoot(*services_.photo, testHarness());
    QString resolved = co_await resolve;
    co_return resolved;
}

QCoro::Task<QString> ChatFileCache::cacheDir()
{
    auto rootTask = root();
    const QString base = co_await rootTask;
    co_return base + QStringLiteral("/orvane_chat_files");
}

// Gives root/orvane_chat_files/key/name and creates nothing, so the path may not exist yet.
QCoro::Task<QString> ChatFileCache::cachedFilePath(ChatFileRef ref)
{
    auto dirTask = cacheDir();
    const QString dir = co_await dirTask;
    co_return dir + QLatin1Char('/') + chatFileEntryKey(ref) + QLatin1Char('/') + safeCacheFileName(fileNameOnly(ref.name));
}

// The strict check behind ensureLocal: present, inside its folder, right size, right digest. A
// size of 0 or less means unknown and is skipped; without a valid digest the earlier tests are
// enough.
QCoro::Task<bool> ChatFileCache::entryMatches(QString path, ChatFileRef ref)
{
    if (!cacheFilePresent(path))
        co_return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!pathInsideFolder(folder, QFileInfo(path).fileName()))
        co_return false;
    const qint64 size = QFileInfo(path).size();
    if (ref.size > 0 && size != ref.size)
        co_return false;
    const QString md5 = ref.md5.trimmed();
    if (!isValidMd5(md5))
        co_return true;
    QString digest;
    if (size <= kInMemoryCopyMaxBytes) {
        digest = md5OfFileOrEmpty(path);
    } else {
        auto future = md5OfFileInWorker(path);
        digest = co_await future;
    }
    co_return digest == md5;
}

// A quick check without hashing, so a file of the right size but wrong content counts as cached
// here, while entryMatches refuses it when the digest is known.
QCoro::Task<bool> ChatFileCache::isCached(ChatFileRef ref)
{
    auto pathTask = cachedFilePath(ref);
    const QString path = co_await pathTask;
    const qint64 size = QFileInfo(path).size();
    co_return cacheFilePresent(path) && (ref.size <= 0 || size == ref.size);
}

QCoro::Task<std::optional<QString>> ChatFileCache::cacheOutgoing(QByteArray bytes, ChatFileRef ref)
{
    if (bytes.isEmpty())
        co_return std::nullopt;
    auto pathTask = cachedFilePath(ref);
    const QString path = co_await pathTask;
    if (!prepareEntryFolder(path))
        throw StateError(QStringLiteral("chat file cache: cannot write ") + QFileInfo(path).fileName());
    if (!writeCacheFileAtomically(path, bytes))
        throw StateError(QStringLiteral("chat file cache: write failed"));
    co_return path;
}

QCoro::Task<std::optional<QString>> ChatFileCache::cacheOutgoingFromPath(ChatFileRef ref, QString sourcePath)
{
    const QFileInfo source(sourcePath);
    if (!source.exists() || !source.isFile() || source.size() <= 0)
        co_return std::nullopt;
    auto pathTask = cachedFilePath(ref);
    const QString path = co_await pathTask;
    // The entry cannot be its own source; none tells ensureLocal that no copy was made.
    if (source.absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        co_return std::nullopt;
    if (!prepareEntryFolder(path))
        throw StateError(QStringLiteral("chat file cache: cannot write ") + QFileInfo(path).fileName());
    if (!copyCacheFileAtomically(path, sourcePath))
        throw StateError(QStringLiteral("chat file cache: copy failed"));
    co_return path;
}

// Returns false for the failures it catches, and at once without storage or in the harness, so
// that ensureLocal can fall back to HTTP.
QCoro::Task<bool> ChatFileCache::downloadViaNimSdk(QString url, QString destination, ChatProgress onProgress)
{
    if (testHarness() || !services_.storage)
        co_return false;
    QPointer<NimStorageService> storage = services_.storage;
    QObject progressScope; // disconnects the progress subscription on every path
    QObject::connect(storage, &NimStorageService::downloadProgress, &progressScope,
                     [url, onProgress](const QString &eventUrl, int percentage) {
                         // An event without a URL is taken as this download's; one that names
                         // another URL is dropped.
                         if (!eventUrl.isEmpty() && eventUrl != url)
                             return;
                         if (!onProgress)
                             return;
                         const int clamped = qBound(0, percentage, 100);
                         // Zero is reported as unknown progress; 45 becomes 0.45 and 130 is
                         // clamped to 1.0.
                         onProgress(clamped == 0 ? std::nullopt : std::optional<double>(clamped / 100.0));
                     });
    try {
        auto call = withTimeout(storage->downloadFile(url, destination), kNimDownloadLimit,
                                QStringLiteral("NIM downloadFile"), *services_.timers);
        const NimResult<QString> result = co_await call;
        co_return result.ok() && cacheFilePresent(destination);
    } catch (const TimeoutException &) {
        debugLog(QStringLiteral("NIM downloadFile timeout"));
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("NIM downloadFile: ") + failureText(e));
    }
    co_return false;
}

// Returns the entry's path or throws. An entry that fails the strict check is replaced, first from
// localPath if that holds a non-empty file, otherwise by download.
QCoro::Task<QString> ChatFileCache::ensureLocal(ChatFileRef ref, QString localPath, ChatProgress onProgress)
{
    if (ref.name.trimmed().isEmpty())
        throw ChatFileDownloadException(kDownloadFailedText);
    auto pathTask = cachedFilePath(ref);
    const QString entry = co_await pathTask;
    auto matchTask = entryMatches(entry, ref);
    if (co_await matchTask)
        co_return entry;

    const QString local = localPath.trimmed();
    const QFileInfo localInfo(local);
    if (!local.isEmpty() && localInfo.isFile() && localInfo.size() > 0) {
        std::optional<QString> written;
        if (localInfo.size() <= kInMemoryCopyMaxBytes) {
            auto write = cacheOutgoing(readFileBytesSync(local), ref);
            written = co_await write;
        } else {
            auto copy = cacheOutgoingFromPath(ref, local);
            written = co_await copy;
        }
        if (written && cacheFilePresent(*written))
            co_return *written;
        co_return entry;
    }

    const QString url = ref.url.trimmed();
    if (!isHttpUrl(url))
        throw ChatFileDownloadException(kDownloadFailedText);
    if (!prepareEntryFolder(entry))
        throw ChatFileDownloadException(kDownloadFailedText);

    // The SDK writes next to the entry and the result is renamed in, so a half-written
    // download never sits under the entry's name.
    const QString part = chatPartPath(entry);
    auto viaSdk = downloadViaNimSdk(url, part, onProgress ? onProgress : ChatProgress([](std::optional<double>) {}));
    const bool sdkOk = co_await viaSdk;
    if (sdkOk) {
        // QFile::rename does not overwrite, so the old entry has to go first.
        QFile::remove(entry);
        if (QFile::rename(part, entry)) {
            QFile::setPermissions(entry, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Size 0 switches off the size test, so the download is judged by its digest, when
            // there is a valid one, and not by the announced size.
            auto check = entryMatches(entry, ChatFileRef{ref.url, ref.name, ref.md5, 0});
            if (co_await check)
                co_return entry;
        }
    }
    // Clears leftovers of the SDK attempt, including a renamed file that failed its digest, before
    // HTTP starts; removing a file that is not there just returns false.
    QFile::remove(part);
    QFile::remove(entry);

    QByteArray body;
    try {
        auto fetch = httpGetChatBytesWithProgress(url, onProgress, services_.timers);
        body = co_await fetch;
    } catch (const ChatFileDownloadException &) {
        // Passed on with its own text; the handler below would replace it with the general one.
        throw;
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("chat file http: ") + failureText(e));
        throw ChatFileDownloadException(kDownloadFailedText);
    }
    if (body.isEmpty())
        throw ChatFileDownloadException(kDownloadFailedText);
    const QString md5 = ref.md5.trimmed();
    // The body is checked in memory before anything is written, so content with the wrong digest
    // does not reach the entry.
    if (isValidMd5(md5) && md5Hex(body) != md5) {
        debugLog(QStringLiteral("chat file http: content does not match its digest"));
        throw ChatFileDownloadException(kDownloadFailedText);
    }
    if (!writeCacheFileAtomically(entry, body) || !cacheFilePresent(entry))
        throw ChatFileDownloadException(kDownloadFailedText);
    co_return entry;
}

// Opens only what is already cached. The host gets the first try; if its channel is missing, the
// desktop's handler follows, while a HostChannelException ends the call with an exception chosen
// by its code.
QCoro::Task<void> ChatFileCache::open(ChatFileRef ref)
{
    auto pathTask = cachedFilePath(ref);
    const QString entry = co_await pathTask;
    if (!cacheFilePresent(entry))
        throw ChatFileNotCachedException();
    const QString absolute = QFileInfo(entry).absoluteFilePath();
    try {
        QVariantMap args;
        args.insert(QStringLiteral("path"), absolute);
        auto call = services_.photo->invoke(QStringLiteral("openLocalFile"), args);
        co_await call;
        co_return;
    } catch (const HostChannelMissing &) {
        // The desktop's own handler below.
    } catch (const HostChannelException &e) {
        if (e.code() == QLatin1String("missing"))
            throw ChatFileNotCachedException();
        if (e.code() == QLatin1String("no_app"))
            throw ChatFileOpenException(e.code(), QStringLiteral("没有可打开此文件的应用"));
        if (e.code() == QLatin1String("provider_misconfig"))
            throw ChatFileOpenException(e.code(), QStringLiteral("无法打开该文件"));
        throw ChatFileOpenException(e.code(), QStringLiteral("打开失败，请重试"));
    }
    // Unless desktopHost says otherwise, the environment flag decides, so a harness run starts no
    // desktop program.
    if (!services_.desktopHost.value_or(!harnessFlagSet()))
        throw ChatFileNotCachedException();
    // A received program is never run: its folder is shown instead.
    const QString target = chatFileIsRisky(absolute) ? QFileInfo(absolute).absolutePath() : absolute;
    // A supplied shellOpen stands in for the desktop call; either way false ends as no_app.
    const bool opened = services_.shellOpen ? services_.shellOpen(target)
                                            : QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    if (!opened)
        throw ChatFileOpenException(QStringLiteral("no_app"), QStringLiteral("没有可打开此文件的应用"));
}

QCoro::Task<void> ChatFileCache::openOrDownload(ChatFileRef ref, QString localPath, ChatProgress onProgress)
{
    // The returned path is not needed, since open() derives it again from the same ref; if
    // ensureLocal throws, nothing is opened.
    auto ensure = ensureLocal(ref, localPath, std::move(onProgress));
    co_await ensure;
    auto opening = open(ref);
    co_await opening;
}

} // namespace orvane::media
