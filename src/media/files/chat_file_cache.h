#pragma once

#include "core/base/time_source.h"
#include "media/files/chat_http_fetch.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {
class NimStorageService;
}

namespace orvane::media {

class HostChannel;

// Which file a chat message carries. The cache keys an entry by the content digest when it
// is valid, else by the URL, so two different files that share a name never share an entry.
struct ChatFileRef
{
    QString url;
    QString name;
    QString md5;   // may be empty
    qint64 size = 0; // 0 when unknown
};

// What the cache reaches outside itself.
struct ChatFileServices
{
    HostChannel *photo = nullptr;               // "ovix/photo"; the desktop's absent channel when null
    QPointer<NimStorageService> storage;        // the signed-in SDK's storage; none skips the SDK step
    TimerSource *timers = nullptr;              // the system timers when null
    std::optional<QString> root;                // a fixed private root; resolved through the host otherwise
    std::optional<bool> testHarness;            // the harness flag of the environment when unset
    std::optional<bool> desktopHost;            // the opposite of the harness flag when unset
    // Opens a path with the system's default handler, never through a command interpreter;
    // QDesktopServices when empty.
    std::function<bool(const QString &)> shellOpen;
};

// The application's private root folder: asked of the host once per process, else HOME +
// "/Documents", LOCALAPPDATA or the working folder (a test folder under the harness flag).
QCoro::Task<QString> appPrivateFilesRoot(HostChannel &photo, bool testHarness);
void forgetPrivateFilesRootForTests();

// The local cache of files sent and received in chats, under <root>/orvane_chat_files, one
// folder per file identity holding the file under its (made safe) name. Its calls run on
// the object: keep it alive until every call it started has ended (one per process, handed
// down by the entry point).
class ChatFileCache
{
public:
    explicit ChatFileCache(ChatFileServices services = {});

    QCoro::Task<QString> cacheDir();              // not created
    QCoro::Task<QString> cachedFilePath(ChatFileRef ref);
    // Present: a regular file of at least one byte whose size matches a known size.
    QCoro::Task<bool> isCached(ChatFileRef ref);

    // The file just sent, written into its entry; none for empty bytes.
    QCoro::Task<std::optional<QString>> cacheOutgoing(QByteArray bytes, ChatFileRef ref);
    // Streams a local file into the entry; none when the source is missing, empty or is the
    // entry itself.
    QCoro::Task<std::optional<QString>> cacheOutgoingFromPath(ChatFileRef ref, QString sourcePath);

    // The entry's path: the cache, the local copy, the IM SDK, then HTTP within 45 s. Fails
    // with ChatFileDownloadException carrying the user text.
    QCoro::Task<QString> ensureLocal(ChatFileRef ref, QString localPath, ChatProgress onProgress = {});
    // Opens the cached entry with the system's handler; ChatFileNotCachedException when it is
    // not there, ChatFileOpenException when nothing can open it.
    QCoro::Task<void> open(ChatFileRef ref);
    QCoro::Task<void> openOrDownload(ChatFileRef ref, QString localPath, ChatProgress onProgress = {});

    // True when the IM SDK stored a non-empty file at the destination; never fails.
    QCoro::Task<bool> downloadViaNimSdk(QString url, QString destination, ChatProgress onProgress);

    const ChatFileServices &services() const { return services_; }
    bool testHarness() const;

private:
    QCoro::Task<QString> root();
    QCoro::Task<bool> entryMatches(QString path, ChatFileRef ref);

    ChatFileServices services_;
};

// The folder key of an entry: "m" + the digest when valid, else the digest of the URL, else
// the digest of the name.
QString chatFileEntryKey(const ChatFileRef &ref);

} // namespace orvane::media
