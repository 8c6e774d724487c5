/*
 * Keeps chat pictures as files named by a digest of role, key and URL, and remembers which of them
 * were seen on disk. The public calls pass the shared state by value into coroutines that work out
 * the path, test for the file, and then store, copy or download it. Lookup starts no download and
 * falls back on the local file; download tries the SDK and then HTTP. All of them name files the
 * same way, so what one call writes a later one finds, given the same role, key and URL.
 */
#include "media/pictures/chat_image_cache.h"

#include "core/base/debug_log.h"
#include "core/base/md5.h"
#include "media/files/cache_files.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_file_errors.h"
#include "media/pictures/chat_image_display.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace orvane::media {

// No lock guards found or diskChecks, so calls that share this state must not run on several
// threads at once.
struct ChatImageCache::Shared
{
    ChatFileCache *files = nullptr;
    QHash<QString, QString> found; // cache path → itself, once seen present
    int diskChecks = 0;

    bool presentOnDisk(const QString &path)
    {
        // Only presence is remembered. A missing file is looked for again on the next call, so one
        // that arrives later is noticed, while a known path is answered without touching the disk.
        if (found.contains(path))
            return true;
        ++diskChecks;
        if (!cacheFilePresent(path))
            return false;
        found.insert(path, path);
        return true;
    }
};

// The calls run over the shared state, never over the cache object, which its page may drop
// while they are suspended.
namespace chat_image_detail {

QCoro::Task<QString> imageCacheDir(std::shared_ptr<ChatImageCache::Shared> d)
{
    auto dirTask = d->files->cacheDir();
    const QString fileDir = co_await dirTask;
    // path() yields the parent directory, so "/c/files" gives "/c/orvane_chat_images".
    co_return QFileInfo(fileDir).path() + QStringLiteral("/orvane_chat_images");
}

// Only computes the path; whoever writes there creates the directory first.
QCoro::Task<QString> imageCachePath(std::shared_ptr<ChatImageCache::Shared> d, QString key, QString role, QString url)
{
    auto dirTask = imageCacheDir(d);
    const QString dir = co_await dirTask;
    co_return dir + QLatin1Char('/') + chatImageCacheFileName(key, role, url);
}

} // namespace chat_image_detail

QString chatImageCacheFileName(const QString &key, const QString &role, const QString &url)
{
    // The URL enters the digest as given, so a stray space would name another file; store, lookup
    // and download trim it beforehand. The line breaks keep the parts apart: role "a" with key
    // "bc" differs from role "ab" with key "c".
    const QString k = key.trimmed().isEmpty() ? url : key.trimmed();
    const QString identity = role + QLatin1Char('\n') + k + QLatin1Char('\n') + url;
    return QStringLiteral("img_") + md5Hex(identity.toUtf8()) + QStringLiteral(".img");
}

// Only the exact text "true" turns fetching off; an unset variable leaves it on.
bool chatImageAutoFetchEnabled() { return qEnvironmentVariable("ORVANE_TEST_HARNESS") != QLatin1String("true"); }

namespace chat_image_detail {

QCoro::Task<std::optional<QString>> imageStore(std::shared_ptr<ChatImageCache::Shared> d, QByteArray bytes,
                                               QString key, QString url)
{
    url = url.trimmed();
    if (bytes.isEmpty() || !isHttpUrl(url))
        co_return std::nullopt;
    // The entry gets the bubble role, so lookupFull does not find it in the cache, and lookup does
    // only when bubbleImageUrl yields this same URL.
    auto pathTask = imageCachePath(d, key, kBubbleRole, url);
    const QString path = co_await pathTask;
    // A failed write throws, which keeps it distinct from the none given for empty bytes or an
    // unsuitable URL.
    if (!QDir().mkpath(QFileInfo(path).path()) || !writeCacheFileAtomically(path, bytes))
        throw StateError(QStringLiteral("chat image cache: write failed"));
    d->found.insert(path, path);
    co_return path;
}

QCoro::Task<std::optional<QString>> imageLookup(std::shared_ptr<ChatImageCache::Shared> d, QString key,
                                                std::optional<QString> localPath, QString role, QString u)
{
    // A failure here is only logged, so the local file still gets its turn.
    try {
        if (!u.isEmpty()) {
            auto pathTask = imageCachePath(d, key, role, u);
            const QString path = co_await pathTask;
            if (d->presentOnDisk(path))
                co_return path;
        }
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("chat image cache lookup: ") + failureText(e));
    }
    // Copying the local file (the SDK's copy of the attachment, or the sender's own file).
    const QString local = localPath ? localPath->trimmed() : QString();
    const QFileInfo localInfo(local);
    if (local.isEmpty() || !localInfo.isFile() || localInfo.size() <= 0)
        co_return std::nullopt;
    try {
        // Without a URL the local path takes its place in the digest, so such pictures still get
        // entries of their own.
        auto pathTask = imageCachePath(d, key, role, u.isEmpty() ? local : u);
        const QString target = co_await pathTask;
        if (!d->presentOnDisk(target)) {
            QDir().mkpath(QFileInfo(target).path());
            copyCacheFileAtomically(target, local);
        }
        // The result of the copy is judged by this second presence test; when it fails, the local
        // file itself is the answer below.
        if (d->presentOnDisk(target))
            co_return target;
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("chat image nim copy: ") + failureText(e));
    }
    // The local file may have vanished while the call was suspended, so it is tested again.
    if (QFileInfo::exists(local))
        co_return local;
    co_return std::nullopt;
}

// Tries the cached file, then the SDK, then HTTP. An SDK failure is logged and falls through,
// while an HTTP failure ends the call. Each run uses a random part name, so two runs for one
// picture do not write into the same part file.
QCoro::Task<QString> imageDownload(std::shared_ptr<ChatImageCache::Shared> d, QString key, ChatProgress onProgress,
                                   QString url, QString role)
{
    url = url.trimmed();
    if (!isHttpUrl(url))
        throw ChatFileDownloadException(kDownloadFailedText);
    auto pathTask = imageCachePath(d, key, role, url);
    const QString path = co_await pathTask;
    if (d->presentOnDisk(path))
        co_return path;
    QDir().mkpath(QFileInfo(path).path());
    // The SDK writes beside the entry; only a whole file is renamed in.
    const QString part =
        path + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    bool sdkOk = false;
    try {
        auto viaSdk = d->files->downloadViaNimSdk(url, part, onProgress);
        sdkOk = co_await viaSdk;
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("chat image nim: ") + failureText(e));
    }
    // A success report alone is not enough: the part file must also be present.
    if (sdkOk && cacheFilePresent(part)) {
        // QFile::rename does not overwrite, so whatever sits at the target has to go first.
        QFile::remove(path);
        if (QFile::rename(part, path) && d->presentOnDisk(path))
            co_return path;
    }
    // Reached when the SDK failed or its file could not be put in place; leftovers are cleared
    // before HTTP starts afresh.
    QFile::remove(part);
    QFile::remove(path);

    QByteArray body;
    // An empty body and unexpected errors become the picture failure text, while a
    // ChatFileDownloadException passes through with the text it already carries.
    try {
        auto fetch = httpGetChatBytesWithProgress(url, onProgress, d->files->services().timers);
        body = co_await fetch;
    } catch (const ChatEmptyBodyException &) {
        throw ChatFileDownloadException(kImageLoadFailedText);
    } catch (const ChatFileDownloadException &) {
        throw;
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("chat image http: ") + failureText(e));
        throw ChatFileDownloadException(kImageLoadFailedText);
    }
    if (body.isEmpty())
        throw ChatFileDownloadException(kImageLoadFailedText);
    // The directory may have been removed during the request, so it is ensured again.
    QDir().mkpath(QFileInfo(path).path());
    if (!writeCacheFileAtomically(path, body))
        throw ChatFileDownloadException(kImageLoadFailedText);
    d->found.insert(path, path);
    co_return path;
}

} // namespace chat_image_detail

ChatImageCache::ChatImageCache(ChatFileCache &files) : d_(std::make_shared<Shared>())
{
    d_->files = &files;
}

int ChatImageCache::diskChecks() const { return d_->diskChecks; }

QCoro::Task<QString> ChatImageCache::cacheDir() { return chat_image_detail::imageCacheDir(d_); }

QCoro::Task<QString> ChatImageCache::cachePath(QString key, QString role, QString url)
{
    return chat_image_detail::imageCachePath(d_, std::move(key), std::move(role), std::move(url));
}

QCoro::Task<std::optional<QString>> ChatImageCache::storeBytes(QByteArray bytes, QString key, QString url)
{
    return chat_image_detail::imageStore(d_, std::move(bytes), std::move(key), std::move(url));
}

QCoro::Task<std::optional<QString>> ChatImageCache::lookup(QString key, std::optional<QString> localPath, QString url,
                                                           std::optional<QString> thumbUrl)
{
    // The entry is named by the thumbnail address when there is one, so download must be given
    // that same address for its file to be found here.
    return chat_image_detail::imageLookup(d_, std::move(key), std::move(localPath), kBubbleRole,
                                          bubbleImageUrl(url, thumbUrl));
}

QCoro::Task<std::optional<QString>> ChatImageCache::lookupFull(QString key, std::optional<QString> localPath,
                                                               QString url)
{
    // The full role keeps this entry apart from the bubble's even when both have the same URL.
    return chat_image_detail::imageLookup(d_, std::move(key), std::move(localPath), kFullRole, url.trimmed());
}

QCoro::Task<QString> ChatImageCache::download(QString key, ChatProgress onProgress, QString url, QString role)
{
    return chat_image_detail::imageDownload(d_, std::move(key), std::move(onProgress), std::move(url),
                                            std::move(role));
}

} // namespace orvane::media
