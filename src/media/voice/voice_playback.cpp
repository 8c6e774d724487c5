/*
 * Turns a voice message into a local file that can be played, or into a text for the user. An
 * accepted local recording comes first, then the copy in the cache folder, then a download into
 * that folder. The download asks the IM SDK first and falls back to plain HTTP only when the SDK
 * did not report success. The cache file's name depends on the URL and the playback extension
 * alone, so a later play of the same message finds it.
 */
#include "media/voice/voice_playback.h"

#include "core/async/deadline.h"
#include "core/base/debug_log.h"
#include "core/base/private_temp.h"
#include "imsdk/nim_storage_service.h"
#include "media/files/cache_files.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_file_errors.h"
#include "media/files/chat_http_fetch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

namespace orvane::media {
namespace {

constexpr std::chrono::seconds kVoiceSdkDownloadLimit{45};

bool startsWithHttpScheme(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Lower-case, what follows the last ".", letters and digits only.
QString extensionLetters(const QString &text)
{
    // " .M4A " becomes "m4a"; text without a dot is kept whole, so "mp3" stays "mp3".
    QString lowered = text.trimmed().toLower();
    const qsizetype dot = lowered.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        lowered = lowered.mid(dot + 1);
    QString kept;
    for (const QChar c : lowered) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept.append(c);
    }
    return kept;
}

QString urlPathOf(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() ? parsed.path() : url;
}

// The random suffix keeps two downloads of the same voice from writing into one part file. The
// part sits in the folder of the final file, so the rename does not have to cross file systems.
QString partPathFor(const QString &path)
{
    return path + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 16);
}

// The IM SDK's download, written beside the cache file and renamed in whole. Answers the
// SDK's own verdict (none when it failed or gave no answer in time) and whether the file
// landed.
struct SdkOutcome
{
    bool answeredTrue = false;
    // True only together with answeredTrue; the SDK can report success and still leave no usable
    // file.
    bool landed = false;
};

QCoro::Task<SdkOutcome> downloadViaSdk(ChatFileCache &cache, QString url, QString path)
{
    QPointer<NimStorageService> storage = cache.services().storage;
    // An empty outcome counts as "no verdict", which sends the caller on to HTTP.
    if (cache.testHarness() || !storage)
        co_return SdkOutcome{};
    const QString part = partPathFor(path);
    SdkOutcome outcome;
    try {
        auto call = withTimeout(storage->downloadFile(url, part), kVoiceSdkDownloadLimit,
                                QStringLiteral("NIM downloadFile"), *cache.services().timers);
        const NimResult<QString> result = co_await call;
        outcome.answeredTrue = result.ok();
    } catch (const std::exception &e) {
        // A failure here is only logged: answeredTrue stays false and the HTTP step gets its turn.
        debugLog(QStringLiteral("voice sdk download: ") + failureText(e));
    }
    if (outcome.answeredTrue && cacheFilePresent(part)) {
        // QFile::rename does not overwrite, so an existing file has to go first.
        QFile::remove(path);
        if (QFile::rename(part, path))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Clears what a failed download or a failed rename left behind; after a successful rename
    // there is nothing under this name.
    QFile::remove(part);
    outcome.landed = outcome.answeredTrue && cacheFilePresent(path);
    co_return outcome;
}

// True when the voice file now sits at `path`. A ChatFileDownloadException of the HTTP step
// reaches the caller; every other failure answers false. Nothing half-written is ever left
// under the final name, so a later play never takes a broken file for a cached one.
QCoro::Task<bool> downloadVoice(ChatFileCache &cache, QString url, QString path)
{
    // The cache folder may not exist yet, and both download steps write into it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return false;
    auto viaSdk = downloadViaSdk(cache, url, path);
    const SdkOutcome sdk = co_await viaSdk;
    // The SDK's "done" is final: another source could only hide a fault in it.
    if (sdk.answeredTrue)
        co_return sdk.landed;

    QByteArray body;
    try {
        auto fetch = httpGetChatBytes(url, [](qint64, std::optional<qint64>) {}, cache.services().timers);
        // The handlers below run from special to general. An empty body is a plain failure, a
        // download exception goes up because its message decides the user's text, and anything
        // else is logged and answered with false.
        body = co_await fetch;
    } catch (const ChatEmptyBodyException &) {
        co_return false;
    } catch (const ChatFileDownloadException &) {
        throw;
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("voice http download: ") + failureText(e));
        co_return false;
    }
    if (body.isEmpty())
        co_return false;
    co_return writeCacheFileAtomically(path, body) && cacheFilePresent(path);
}

} // namespace

QString voicePlaybackExt(const QString &extension, const QString &url)
{
    // A given extension that has any letters or digits wins and the URL is not looked at: "aac"
    // with a URL ending in ".amr" gives "m4a".
    QString ext = extensionLetters(extension);
    if (ext.isEmpty()) {
        const QString path = urlPathOf(url.trimmed());
        // Without a dot the whole path would be squeezed into letters, and "/mp3" would pass for
        // an extension.
        if (path.contains(QLatin1Char('.')))
            ext = extensionLetters(path);
    }
    static const QStringList playable = {QStringLiteral("amr"), QStringLiteral("wav"), QStringLiteral("mp3"),
                                         QStringLiteral("m4a")};
    return playable.contains(ext) ? ext : QStringLiteral("m4a");
}

bool voiceFormatUnsupportedOnWindows(const QString &extension, const QString &url)
{
    // Decided on the normalised extension, so "AMR", ".amr" and an empty extension with a URL path
    // ending in ".amr" all count.
    return voicePlaybackExt(extension, url) == QLatin1String("amr");
}

QString joinCachePath(const QString &folder, const QString &name)
{
    // " /data/c// " with "a/b" gives "/data/c/a_b". Replacing the separators keeps the name a
    // single component directly under the folder.
    QString base = folder.trimmed();
    while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    QString safeName = name;
    safeName.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return base + QLatin1Char('/') + safeName;
}

QString voicePlayErrorText(const QString &message)
{
    const QString text = message.trimmed();
    // Tested before the empty case; any text containing the digits matches, such as "HTTP 404".
    if (text.contains(QLatin1String("404")))
        return kVoiceNotFoundText;
    return text.isEmpty() ? kVoicePlayFailedText : text;
}

QString voiceCacheKey(const QString &url)
{
    // Trimmed first, so the same URL with stray spaces maps to the same key of 64 hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(url.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString voiceCacheFileName(const QString &extension, const QString &url)
{
    return QStringLiteral("voice-") + voiceCacheKey(url) + QLatin1Char('.') + voicePlaybackExt(extension, url);
}

bool voiceLocalFileInside(const QString &path, const QStringList &folders)
{
    const QFileInfo file(path);
    // Missing files, folders and empty files are refused before any path is compared.
    if (!file.isFile() || file.size() <= 0)
        return false;
    const QString resolved = file.canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // Both sides are resolved, so a link inside the folder that points elsewhere does not
        // match. The added slash stops a sibling from matching on its prefix: "/data/cache2/a.wav"
        // is not inside "/data/cache".
        if (!root.isEmpty() && resolved.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

QCoro::Task<VoicePlaybackReady> prepareVoicePlayback(ChatFileCache &cache, QString folder, QString extension,
                                                     QString localPath, QString url)
{
    // Comes before any lookup, so an unsupported format costs no download and is refused even when
    // a local file exists.
    if (voiceFormatUnsupportedOnWindows(extension, url))
        co_return VoicePlaybackReady::failed(kVoiceFormatUnsupportedText);

    // Only our own recording or our own cached copy: a path a message carries could name
    // any file on this machine.
    const QString local = localPath.trimmed();
    if (!local.isEmpty() && !startsWithHttpScheme(local) &&
        voiceLocalFileInside(local, {folder, privateTempDir()}))
        co_return VoicePlaybackReady::ready(QFileInfo(local).canonicalFilePath());

    // The trimmed address is used for the check, the cache name and the download alike.
    const QString address = url.trimmed();
    if (address.isEmpty() || !startsWithHttpScheme(address))
        co_return VoicePlaybackReady::failed(kVoicePlayFailedText);

    const QString cachePath = joinCachePath(folder, voiceCacheFileName(extension, address));
    if (cacheFilePresent(cachePath))
        co_return VoicePlaybackReady::ready(cachePath);

    try {
        auto download = downloadVoice(cache, address, cachePath);
        const bool landed = co_await download;
        // The file is checked once more after the wait, so a path is handed out only if it is
        // there now.
        if (landed && cacheFilePresent(cachePath))
            co_return VoicePlaybackReady::ready(cachePath);
    } catch (const ChatFileDownloadException &e) {
        // Only this exception carries a text for the user; the other failures end in the general
        // one below.
        co_return VoicePlaybackReady::failed(voicePlayErrorText(e.message()));
    }
    co_return VoicePlaybackReady::failed(kVoicePlayFailedText);
}

QCoro::Task<VoicePlaybackReady> landVoiceForPlayback(ChatFileCache &cache, std::optional<ChatMedia> media,
                                                     bool ownMessage)
{
    // Without media all three strings stay empty: the extension defaults to "m4a", there is no
    // local path to try, and the empty address ends in the general failure text.
    const QString extension = media ? media->ext : QString();
    const QString url = media ? media->url : QString();
    const QString local = (media && ownMessage) ? media->localPath.value_or(QString()) : QString();
    auto dirTask = cache.cacheDir();
    const QString folder = co_await dirTask;
    auto prepare = prepareVoicePlayback(cache, folder, extension, local, url);
    VoicePlaybackReady ready = co_await prepare;
    co_return ready;
}

} // namespace orvane::media
