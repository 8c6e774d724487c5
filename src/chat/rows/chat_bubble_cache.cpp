/*
 * Makes rounded bubbles on worker threads and hands them out on a later paint. bubbleOf answers
 * from the memory or starts a make, which stores its result and emits ready, so that rows ask
 * again. The set of makings is read and changed only outside the worker, so it has no lock and
 * bubbleOf belongs on the cache's own thread.
 */
#include "chat/rows/chat_bubble_cache.h"

#include "chat/media/chat_bubble_picture.h"
#include "chat/media/chat_image_decode.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace orvane {

ChatBubbleCache::ChatBubbleCache(qint64 budget, QObject *parent, QThreadPool *pool)
    : QObject(parent), ownMemory_(budget), memory_(&ownMemory_), pool_(pool ? pool : &chatImageDecodePool())
{
}

void ChatBubbleCache::useMemory(ChatImageMemory *memory)
{
    // Bubbles kept so far are dropped rather than carried over. A making under way lands in
    // whichever memory is set when it ends.
    ownMemory_.clear();
    memory_ = memory ? memory : &ownMemory_;
}

QSize ChatBubbleCache::devicePixels(QSizeF frame, qreal ratio)
{
    // Rounded up so that a fraction of a pixel is still covered: 33.5 wide at ratio 1.5 is 50.25,
    // so 51.
    return QSize(int(std::ceil(frame.width() * ratio)), int(std::ceil(frame.height() * ratio)));
}

std::optional<QPixmap> ChatBubbleCache::bubbleOf(const QPixmap &picture, QSizeF frame, bool cropped, double corner,
                                                 qreal ratio)
{
    const QSize pixels = devicePixels(frame, ratio);
    if (picture.isNull() || pixels.isEmpty())
        return std::nullopt;
    // The picture's cache key changes whenever its pixels do, so a picture that arrives or
    // changes later is never answered with the bubble of the one before.
    const QString key = QStringLiteral("bubble:%1@%2@%3x%4@%5%6")
                            .arg(picture.cacheKey())
                            .arg(ratio)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(corner)
                            .arg(cropped ? "c" : "");
    if (std::optional<QPixmap> made = memory_->find(key))
        return made;
    // A row that repaints while its bubble is being made must not start it again. The pixmap
    // becomes a QImage here because pixmaps belong to the GUI thread.
    if (!making_.contains(key) && making_.size() < kMakingLimit) {
        making_.insert(key);
        make(key, picture.toImage(), pixels, cropped, corner, ratio);
    }
    return std::nullopt;
}

QCoro::Task<void> ChatBubbleCache::make(QString key, QImage source, QSize frame, bool cropped, double corner,
                                        qreal ratio)
{
    QPointer<ChatBubbleCache> self(this);
    // The worker holds only its own copies: the cache may be gone before it ends.
    QFuture<QImage> future = QtConcurrent::run(pool_, &chatBubbleImage, std::move(source), frame, cropped, corner, ratio);
    const QImage bubble = co_await future;
    if (!self)
        co_return;
    // Cleared before the null check, so that a failed making gives its place back and a later
    // paint can try again.
    making_.remove(key);
    if (bubble.isNull())
        co_return;
    memory_->insert(key, QPixmap::fromImage(bubble));
    Q_EMIT ready();
}

} // namespace orvane

#include "moc_chat_bubble_cache.cpp"
