#pragma once

#include "media/files/chat_http_fetch.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace orvane::media {

class ChatFileCache;

inline const QString kBubbleRole = QStringLiteral("bubble");
inline const QString kFullRole = QStringLiteral("full");

// "img_" + md5Hex("<role>\n<key>\n<url>") + ".img"; a blank key is replaced by the URL.
QString chatImageCacheFileName(const QString &key, const QString &role, const QString &url);

// Whether bubbles and previews download pictures on their own (off only under the test
// harness flag).
bool chatImageAutoFetchEnabled();

// The per-device cache of chat pictures, the sibling "orvane_chat_images" of the chat-file
// cache. One per chat page: it remembers the paths it has found, so a picture drawn again in
// the same page costs no disk access. The page may go while a download runs: the calls own
// what they touch. The file cache must outlive every call.
class ChatImageCache
{
public:
    explicit ChatImageCache(ChatFileCache &files);

    QCoro::Task<QString> cacheDir();
    QCoro::Task<QString> cachePath(QString key, QString role, QString url);

    // The bytes of a picture just sent, under an http(s) URL; none otherwise.
    QCoro::Task<std::optional<QString>> storeBytes(QByteArray bytes, QString key, QString url);
    // The bubble picture: the cached file, else a copy of the local file, else the local
    // file itself; none when there is nothing. Never fails.
    QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString> localPath, QString url,
                                               std::optional<QString> thumbUrl);
    QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString> localPath, QString url);
    // Downloads into the cache through the IM SDK, then HTTP; ChatFileDownloadException with
    // the user text on failure.
    QCoro::Task<QString> download(QString key, ChatProgress onProgress, QString url, QString role = kBubbleRole);

    // How many presence checks went to the disk (for the benchmark and tests).
    int diskChecks() const;

    struct Shared;

private:
    std::shared_ptr<Shared> d_;
};

} // namespace orvane::media
