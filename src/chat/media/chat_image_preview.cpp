/*
 * Holds the state of an image preview without any widgets: the current slide, the file found for
 * it, and how keys and drags move between slides. load() raises generation_ and starts run(),
 * which looks the full file up, downloads it if needed and allowed, and emits changed() as the
 * state moves on. step() clears what belonged to the old slide and calls load() again. The
 * coroutines compare their generation after each wait, so a late answer for an earlier slide
 * changes nothing.
 */
#include "chat/media/chat_image_preview.h"

#include "media/pictures/chat_image_cache.h"

#include <QFileInfo>
#include <QPointer>
#include <Qt>
#include <algorithm>
#include <cmath>

namespace orvane {

// Keeps only ASCII letters, digits, underscore and hyphen: brand "b" and id "a/b:1" give
// "b-chat-ab1.jpg". An id with nothing left becomes "image".
QString chatImageAlbumFileName(const QString &brandId, const QString &id)
{
    QString safe;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            safe.append(c);
    }
    if (safe.isEmpty())
        safe = QStringLiteral("image");
    return brandId + QStringLiteral("-chat-") + safe.left(32) + QStringLiteral(".jpg");
}

std::optional<QUrl> chatImagePreviewOpenTarget(const QString &url, const std::optional<QString> &resolvedPath)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // A web address wins over the local file, even when both are there.
    if (address.isValid() && !address.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return address;
    if (resolvedPath && !resolvedPath->isEmpty()) {
        const QFileInfo file(*resolvedPath);
        // The disk is asked at each call, so a file deleted since it was resolved gives no target.
        if (file.isAbsolute() && file.isFile())
            return QUrl::fromLocalFile(file.absoluteFilePath());
    }
    return std::nullopt;
}

ChatImagePreviewController::ChatImagePreviewController(ChatImageFetcher &fetcher, QString url, QString id,
                                                       std::optional<QString> localPath,
                                                       QList<media::ChatImageSlide> slides, int initialIndex,
                                                       QObject *parent)
    : QObject(parent), fetcher_(fetcher), single_{std::move(url), std::move(id), std::move(localPath)},
      index_(initialIndex)
{
    // A list of one slide is dropped, and the preview shows the url, id and path given on their
    // own.
    if (slides.size() >= 2) {
        gallery_ = std::move(slides);
        // Held clamped, so an initial index past the end still steps back from the last slide.
        index_ = std::clamp(index_, 0, int(gallery_.size()) - 1);
    }
}

int ChatImagePreviewController::index() const
{
    return hasGallery() ? std::clamp(index_, 0, int(gallery_.size()) - 1) : 0;
}

media::ChatImageSlide ChatImagePreviewController::slide() const
{
    return hasGallery() ? gallery_[index()] : single_;
}

bool ChatImagePreviewController::hasPrevious() const
{
    return hasGallery() && index_ - 1 >= 0 && index_ - 1 < gallery_.size();
}

bool ChatImagePreviewController::hasNext() const
{
    return hasGallery() && index_ + 1 >= 0 && index_ + 1 < gallery_.size();
}

QString ChatImagePreviewController::indexLabel() const
{
    if (!hasGallery())
        return {};
    return QString::number(index() + 1) + QLatin1Char('/') + QString::number(gallery_.size());
}

QString ChatImagePreviewController::pictureIdentity() const
{
    const media::ChatImageDisplay display = media::chooseChatImagePreview(resolvedPath_, slide().url);
    const QString source = display.kind == media::ChatImageDisplayKind::File ? display.localPath : display.url;
    // The retry count is part of the identity, so "/p/a.jpg#0" becomes "/p/a.jpg#1" after a retry
    // and a view comparing identities decodes the file again.
    return source + QLatin1Char('#') + QString::number(pictureRetry_);
}

void ChatImagePreviewController::load()
{
    // Raising the number first makes a run still waiting stop at its next check.
    run(++generation_);
}

QCoro::Task<void> ChatImagePreviewController::run(int generation)
{
    QPointer<ChatImagePreviewController> self(this);
    // A copy, because a step during the waits below changes what slide() returns.
    const media::ChatImageSlide current = slide();
    auto lookup = fetcher_.lookupFull(current.clientMsgId, current.localPath, current.url);
    const std::optional<QString> found = co_await lookup;
    // The pointer is tested before generation_, which can't be read once the controller is gone.
    if (!self || generation != generation_)
        co_return;
    if (found && !found->isEmpty()) {
        resolvedPath_ = found;
        loading_ = false;
        failed_ = false;
        Q_EMIT changed();
        precacheNeighbors(generation);
        co_return;
    }
    // With no address, or with fetching switched off, the missing file is not a failure: failed_
    // stays false and no retry is offered.
    if (!fetcher_.autoFetch() || current.url.trimmed().isEmpty()) {
        loading_ = false;
        failed_ = false;
        Q_EMIT changed();
        precacheNeighbors(generation);
        co_return;
    }
    loading_ = true;
    failed_ = false;
    progress_.reset();
    Q_EMIT changed();
    // Progress may be reported after a step or after the controller is gone, so the callback makes
    // the same two checks as the coroutine.
    media::ChatProgress onProgress = [self, generation](std::optional<double> value) {
        if (self && generation == self->generation_) {
            self->progress_ = value;
            Q_EMIT self->changed();
        }
    };
    std::optional<QString> path;
    try {
        auto download = fetcher_.download(current.clientMsgId, onProgress, current.url, media::kFullRole);
        path = co_await download;
    } catch (...) {
        // The failure's own text is not shown: the page offers a new attempt.
    }
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    // A download that threw leaves path unset, so it ends as failed just like one that returned an
    // empty path.
    if (path && !path->isEmpty())
        resolvedPath_ = path;
    else
        failed_ = true;
    Q_EMIT changed();
    if (!failed_)
        precacheNeighbors(generation);
}

QCoro::Task<void> ChatImagePreviewController::precacheNeighbors(int generation)
{
    QPointer<ChatImagePreviewController> self(this);
    // The previous slide comes first, then the next. On the first slide, offset -1 gives index -1
    // and is skipped, and only the next one is warmed.
    for (const int offset : {-1, 1}) {
        if (!self || generation != generation_ || !hasGallery())
            co_return;
        const int at = index() + offset;
        if (at < 0 || at >= gallery_.size())
            continue;
        const media::ChatImageSlide neighbour = gallery_[at];
        auto lookup = fetcher_.lookupFull(neighbour.clientMsgId, neighbour.localPath, neighbour.url);
        const std::optional<QString> found = co_await lookup;
        if (!self || generation != generation_)
            co_return;
        if (found && !found->isEmpty() && warm_)
            warm_(*found);
    }
}

void ChatImagePreviewController::step(int delta)
{
    if (!hasGallery() || delta == 0)
        return;
    // Stepping doesn't wrap: a target before the first or past the last slide leaves everything as
    // it was.
    const int target = index_ + delta;
    if (target < 0 || target >= gallery_.size() || target == index_)
        return;
    zoom_ = 1;
    index_ = target;
    // Without this reset the new slide would be announced with the old slide's file until its own
    // lookup ended.
    resolvedPath_.reset();
    loading_ = false;
    failed_ = false;
    progress_.reset();
    pictureRetry_ = 0;
    Q_EMIT changed();
    load();
}

bool ChatImagePreviewController::onKey(int key)
{
    // The arrows count as consumed even at the end of the gallery or without one.
    if (key == Qt::Key_Left) {
        step(-1);
        return true;
    }
    if (key == Qt::Key_Right) {
        step(1);
        return true;
    }
    return false;
}

void ChatImagePreviewController::retryPicture()
{
    // Only the decoding is tried again; the file is neither looked up nor downloaded.
    ++pictureRetry_;
    Q_EMIT changed();
}

void ChatImagePreviewController::dragStart()
{
    dragOffset_ = 0;
    dragConsumed_ = false;
}

void ChatImagePreviewController::dragUpdate(double dx)
{
    if (zoom_ > 1.01)
        return;
    dragOffset_ += dx;
    // At a width of 1000 a drag steps after 220 pixels: +220, to the right, goes to the previous
    // slide and -220 to the next. With no slide on that side the offset keeps growing and the
    // picture follows the pointer.
    if (std::abs(dragOffset_) >= 0.22 * windowWidth_) {
        const int direction = dragOffset_ >= 0 ? -1 : 1;
        if (direction < 0 ? hasPrevious() : hasNext()) {
            dragOffset_ = 0;
            // Keeps the release of this drag from stepping a second time.
            dragConsumed_ = true;
            step(direction);
            return;
        }
    }
    Q_EMIT changed();
}

void ChatImagePreviewController::dragEnd(std::optional<double> velocity)
{
    const double speed = velocity.value_or(0);
    const double offset = dragOffset_;
    const bool consumed = dragConsumed_;
    // Cleared before step(), whose changed() would otherwise show the new slide still shifted.
    dragOffset_ = 0;
    dragConsumed_ = false;
    if (!consumed && hasGallery() && zoom_ <= 1.01 && (std::abs(offset) > 80 || std::abs(speed) >= 200)) {
        // Distance decides before speed: +100 pixels at speed -500 goes to the previous slide,
        // while +50 at -300 goes to the next by speed.
        const int direction = std::abs(offset) > 80 ? (offset >= 0 ? -1 : 1) : (speed >= 0 ? -1 : 1);
        step(direction);
    }
    Q_EMIT changed();
}

void ChatImagePreviewController::dragCancel()
{
    dragOffset_ = 0;
    dragConsumed_ = false;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_chat_image_preview.cpp"
