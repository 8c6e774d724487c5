#pragma once

#include "chat/rows/chat_row_layout.h"
#include "core/records/chat_message.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class ChatImageFetcher;
class ChatImageMemory;

// The map thumbnails of one page's location cards and what their taps do. Per card: the
// attempt (raised by each "重试", which asks for a new address under a new key) and how its
// thumbnail's load went. The thumbnail is asked for when it is painted, at the painter's pixel
// ratio; it goes through the chat image cache, which must outlive every load.
class ChatLocationThumbs : public QObject
{
    Q_OBJECT
public:
    ChatLocationThumbs(ChatImageFetcher &fetcher, ChatImageMemory *memory = nullptr, QObject *parent = nullptr);
    ~ChatLocationThumbs() override;

    // The locale tag the map region is read from; none: the system's.
    void setRegionTag(std::optional<QString> tag) { regionTag_ = std::move(tag); }
    bool chinaMaps() const;

    ChatRowMediaState stateOf(const ChatMessage &message) const;
    // The thumbnail for a card `width` logical pixels wide drawn at `ratio`; its load starts
    // when it has not for this attempt and size. None while it loads, when it failed, and for
    // a location with no point on the globe (which never asks for one).
    std::optional<QPixmap> pictureOf(const ChatMessage &message, int width, qreal ratio);
    // The fallback's "重试".
    void retry(const QString &clientMsgId);
    int attemptOf(const QString &clientMsgId) const;
    // The card's tap: the map links in order until one opens, else one notice. A failed
    // message opens nothing.
    QCoro::Task<void> openMap(ChatMessage message);

    // The key and address of the last thumbnail asked of the cache, for tests; the address may
    // carry the map service's key and is never logged.
    QString lastKey() const { return lastKey_; }
    QString lastUrl() const { return lastUrl_; }

    static const QString kOpenFailedText;

Q_SIGNALS:
    // A card's state changed: its row is laid out again.
    void changed(const QString &clientMsgId);
    // A thumbnail was decoded: its row is painted again.
    void pictureReady(const QString &clientMsgId);
    void notice(const QString &text);

private:
    enum class Load { none, loading, loaded, failed };
    struct Thumb
    {
        int attempt = 0;
        Load load = Load::none;
        QSize pixels;
        int generation = 0;
        QString pictureKey;
    };
    QCoro::Task<void> load(QString clientMsgId, int generation, ChatLocation location, QSize pixels, qreal ratio);
    Thumb *current(const QString &clientMsgId, int generation);

    ChatImageFetcher &fetcher_;
    std::unique_ptr<ChatImageMemory> ownMemory_;
    ChatImageMemory *memory_;
    QHash<QString, Thumb> thumbs_;
    std::optional<QString> regionTag_;
    int generations_ = 0;
    QString lastKey_;
    QString lastUrl_;
};

} // namespace orvane
