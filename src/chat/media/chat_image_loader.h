#pragma once

#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_image_memory.h"
#include "core/records/chat_message.h"
#include "media/files/chat_http_fetch.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

class QThreadPool;

namespace orvane::media {
class ChatImageCache;
}

namespace orvane {

// What bubbles and the preview ask of the picture cache; the page's ChatImageCache in the
// program. The fetcher must outlive every call it starts.
class ChatImageFetcher
{
public:
    virtual ~ChatImageFetcher() = default;
    virtual QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString> localPath, QString url,
                                                       std::optional<QString> thumbUrl) = 0;
    virtual QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString> localPath,
                                                           QString url) = 0;
    virtual QCoro::Task<QString> download(QString key, media::ChatProgress onProgress, QString url, QString role) = 0;
    virtual bool autoFetch() const = 0;
};

class ChatImageCacheFetcher : public ChatImageFetcher
{
public:
    explicit ChatImageCacheFetcher(media::ChatImageCache &cache) : cache_(cache) {}
    QCoro::Task<std::optional<QString>> lookup(QString key, std::optional<QString> localPath, QString url,
                                               std::optional<QString> thumbUrl) override;
    QCoro::Task<std::optional<QString>> lookupFull(QString key, std::optional<QString> localPath,
                                                   QString url) override;
    QCoro::Task<QString> download(QString key, media::ChatProgress onProgress, QString url, QString role) override;
    bool autoFetch() const override;

private:
    media::ChatImageCache &cache_;
};

// The picture state of one image bubble.
struct ChatImageState
{
    std::optional<QString> resolvedPath;
    bool loading = true;
    bool failed = false;
    std::optional<double> progress;
    int generation = 0;
    int retryCount = 0;
    // What the last load was made from; a message change that keeps it (a status update)
    // keeps the picture.
    QString source;
    // Its file is no picture the chat shows (another kind, or a header that may not be
    // decoded): the bubble is the file card, which opens the file as any other.
    bool notPicture = false;
};

// The image bubbles of one chat page: their loads, their states and their pictures. Rows
// are painted, so the state lives here, keyed by client message id, and the delegate asks
// for it at paint time; `changed` tells the view to lay out and repaint.
// Pictures are decoded on `pool`, scaled to the frame they fill, into `memory`: the run's,
// whose byte budget every page shares (one of the loader's own when none is given); painting
// never waits for a decode.
class ChatImageLoader : public QObject
{
    Q_OBJECT
public:
    explicit ChatImageLoader(ChatImageFetcher &fetcher, QObject *parent = nullptr, QThreadPool *pool = nullptr,
                             ChatImageMemory *memory = nullptr);

    // Starts the bubble's load when it is new or its picture source changed.
    void ensure(const ChatMessage &message);
    // The load-failure block's retry: a new load whose URL and picture identity change.
    void retry(const ChatMessage &message);
    // The bubble left the screen: later results of its loads are dropped.
    void forget(const QString &clientMsgId);

    const ChatImageState *stateOf(const QString &clientMsgId) const;
    // The bubble to copy into a frame of `frame` device pixels (only its top shown when
    // `cropped`): the bytes just sent, else the resolved file, scaled to the frame with its
    // corners rounded. When it is not made for that frame yet, its decode starts, an earlier
    // bubble of the same source at the same ratio stands in meanwhile (none at first), and
    // `pictureReady` follows. A picture that cannot or may not be decoded never comes: one that
    // is no picture the chat shows turns its bubble into the file card (`notPicture`), a file
    // that fails otherwise marks its bubble failed.
    // `ratio` is the device pixels per logical pixel the picture is drawn at.
    std::optional<QPixmap> pictureOf(const ChatMessage &message, QSize frame, bool cropped, qreal ratio = 1.0);
    const ChatImageMemory &memory() const { return *memory_; }
    // Decodes kept waiting at most; older ones are dropped.
    static constexpr int kDecodesWanted = 24;
    int decodesRunning() const { return int(decoding_.size()); }
    // The address the last download asked for (tests and logs).
    QString lastDownloadUrl() const { return lastUrl_; }

Q_SIGNALS:
    void changed(const QString &clientMsgId);
    // A picture asked for by `pictureOf` was decoded: the row repaints.
    void pictureReady(const QString &clientMsgId);

private:
    QCoro::Task<void> load(ChatMessage message, int generation);
    QCoro::Task<void> decode(QString id, QString source, QString atRatio, QString key, ChatImageDecodeRequest request);
    ChatImageState *current(const QString &id, int generation);

    ChatImageFetcher &fetcher_;
    QThreadPool *pool_;
    QHash<QString, ChatImageState> states_;
    std::unique_ptr<ChatImageMemory> ownMemory_;
    ChatImageMemory *memory_;
    // Keys of the decodes under way, and the latest asked for, newest last: older ones beyond
    // a screenful are skipped when their turn comes (a fast scroll asks for many). Sources that
    // did not decode; per source and ratio, the key of its latest picture.
    struct Ticket
    {
        std::shared_ptr<std::atomic_bool> wanted = std::make_shared<std::atomic_bool>(true);
        bool done = false;
    };
    QHash<QString, std::shared_ptr<Ticket>> decoding_;
    std::deque<std::shared_ptr<Ticket>> asked_;
    QSet<QString> broken_;
    QHash<QString, QString> latest_;
    int generations_ = 0;
    QString lastUrl_;
};

// The key that tells two picture sources of a message apart.
QString chatImageSourceKey(const ChatMessage &message);

} // namespace orvane
