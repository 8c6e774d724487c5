#pragma once

#include "chat/media/chat_image_memory.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSizeF>
#include <optional>

class QThreadPool;

namespace orvane {

// Pictures of rows that come in any size (video posters, map thumbnails, people's pictures)
// made into bubbles for their frames: scaled to cover the frame at the painter's device pixel
// ratio with the corners rounded, once and off the UI thread, so that painting only copies
// them. Kept by the picture, the frame in device pixels, the ratio and the fit, within a byte
// budget (the least recently drawn goes first): a picture that changes, or a window that moves
// to a screen of another ratio, asks for another bubble.
// The bubbles go into the run's picture memory once it is handed over (one of the cache's own
// until then), so that every page shares one budget.
class ChatBubbleCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBudget = 16LL * 1024 * 1024;
    // Makings under way at most; a row asked for beyond them asks again when painted again.
    static constexpr int kMakingLimit = 24;

    explicit ChatBubbleCache(qint64 budget = kDefaultBudget, QObject *parent = nullptr, QThreadPool *pool = nullptr);
    // Keeps the bubbles in `memory` from now on (its own again when null); `memory` outlives
    // the cache.
    void useMemory(ChatImageMemory *memory);

    // The bubble of `picture` for a frame of `frame` logical pixels at `ratio` device pixels
    // each, with `corner` rounded corners. When it is not made yet its making starts, nothing
    // comes meanwhile, and `ready` follows.
    std::optional<QPixmap> bubbleOf(const QPixmap &picture, QSizeF frame, bool cropped, double corner, qreal ratio);

    const ChatImageMemory &memory() const { return *memory_; }
    int making() const { return int(making_.size()); }

    // The frame's size in device pixels at a ratio, as bubbles are made for it.
    static QSize devicePixels(QSizeF frame, qreal ratio);

Q_SIGNALS:
    // A bubble asked for was made: the rows that asked paint again.
    void ready();

private:
    QCoro::Task<void> make(QString key, QImage source, QSize frame, bool cropped, double corner, qreal ratio);

    ChatImageMemory ownMemory_;
    ChatImageMemory *memory_;
    QThreadPool *pool_;
    QSet<QString> making_;
};

} // namespace orvane
