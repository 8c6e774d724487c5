/*
 * Brings image messages to the screen in two stages that meet in a per-message state. ensure or
 * retry starts load, which finds a local path by cache lookup and then perhaps a download;
 * pictureOf, called at paint time, sends the preview bytes or that path to the pool and returns
 * what memory already holds. Both stages are coroutines that may outlive the loader or the state
 * they began with, so they check again after each wait and report through signals.
 */
#include "chat/media/chat_image_loader.h"

#include "chat/media/chat_bubble_picture.h"
#include "media/pictures/chat_image_cache.h"
#include "media/pictures/chat_image_display.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {

QCoro::Task<std::optional<QString>> ChatImageCacheFetcher::lookup(QString key, std::optional<QString> localPath,
                                                                  QString url, std::optional<QString> thumbUrl)
{
    return cache_.lookup(std::move(key), std::move(localPath), std::move(url), std::move(thumbUrl));
}

QCoro::Task<std::optional<QString>> ChatImageCacheFetcher::lookupFull(QString key, std::optional<QString> localPath,
                                                                      QString url)
{
    return cache_.lookupFull(std::move(key), std::move(localPath), std::move(url));
}

QCoro::Task<QString> ChatImageCacheFetcher::download(QString key, media::ChatProgress onProgress, QString url,
                                                     QString role)
{
    return cache_.download(std::move(key), std::move(onProgress), std::move(url), std::move(role));
}

bool ChatImageCacheFetcher::autoFetch() const
{
    return media::chatImageAutoFetchEnabled();
}

// Joins the kind of source and the three addresses with newlines, so a change in any one of them
// gives a new key. Without media the key is mem or empty.
QString chatImageSourceKey(const ChatMessage &message)
{
    const bool bytes = message.localPreview && !message.localPreview->isEmpty();
    if (!message.media)
        return bytes ? QStringLiteral("mem") : QString();
    return (bytes ? QStringLiteral("mem\n") : QStringLiteral("net\n")) + message.media->url + QLatin1Char('\n') +
           message.media->thumbUrl.value_or(QString()) + QLatin1Char('\n') +
           message.media->localPath.value_or(QString());
}

// ownMemory_ is declared before memory_ and so is initialised first; swapping the members would
// make memory_ read an unset pointer.
ChatImageLoader::ChatImageLoader(ChatImageFetcher &fetcher, QObject *parent, QThreadPool *pool,
                                 ChatImageMemory *memory)
    : QObject(parent), fetcher_(fetcher), pool_(pool ? pool : &chatImageDecodePool()),
      ownMemory_(memory ? nullptr : std::make_unique<ChatImageMemory>()), memory_(memory ? memory : ownMemory_.get())
{
}

void ChatImageLoader::ensure(const ChatMessage &message)
{
    const QString source = chatImageSourceKey(message);
    auto found = states_.find(message.clientMsgId);
    // An unchanged source keeps its generation too, so a load still running is not cut off by a
    // status update.
    if (found != states_.end() && found->source == source)
        return;
    ChatImageState &state = states_[message.clientMsgId];
    state.source = source;
    state.notPicture = false;
    // The counter belongs to the loader, not the state. If load 5 is running when its bubble is
    // forgotten and then ensured again, the new state gets 6 and the late result of 5 matches
    // nothing; a count kept in the state would start over and could match.
    state.generation = ++generations_;
    load(message, state.generation);
}

void ChatImageLoader::retry(const ChatMessage &message)
{
    ChatImageState &state = states_[message.clientMsgId];
    state.source = chatImageSourceKey(message);
    // The count enters both the download address and the source string in pictureOf, so a file
    // marked broken as path#0 may be decoded again as path#1.
    state.retryCount += 1;
    state.notPicture = false;
    state.generation = ++generations_;
    load(message, state.generation);
}

void ChatImageLoader::forget(const QString &clientMsgId)
{
    // Only the state goes. A decode under way still puts its finished picture into memory.
    states_.remove(clientMsgId);
}

// The pointer is good only until states_ next changes, so callers must not keep it.
const ChatImageState *ChatImageLoader::stateOf(const QString &clientMsgId) const
{
    auto found = states_.constFind(clientMsgId);
    return found == states_.constEnd() ? nullptr : &*found;
}

ChatImageState *ChatImageLoader::current(const QString &id, int generation)
{
    auto found = states_.find(id);
    return found == states_.end() || found->generation != generation ? nullptr : &*found;
}

std::optional<QPixmap> ChatImageLoader::pictureOf(const ChatMessage &message, QSize frame, bool cropped, qreal ratio)
{
    const QString &id = message.clientMsgId;
    const ChatImageState *state = stateOf(id);
    ChatImageDecodeRequest request;
    request.frame = frame;
    request.cropped = cropped;
    request.ratio = ratio;
    request.corner = kChatPictureCorner;
    QString source;
    // Preview bytes win over a resolved path, so the picture just sent shows without any download.
    if (message.localPreview && !message.localPreview->isEmpty()) {
        source = QStringLiteral("mem:") + id;
        request.bytes = *message.localPreview;
    } else if (state && !state->failed && state->resolvedPath && !state->resolvedPath->isEmpty()) {
        source = *state->resolvedPath + QLatin1Char('#') + QString::number(state->retryCount);
        request.path = *state->resolvedPath;
    } else {
        return std::nullopt;
    }
    // The source holds no frame size, so one failed decode stops further tries at every size
    // instead of starting one on each repaint.
    if (broken_.contains(source))
        return std::nullopt;
    // A bubble is made for one frame at one ratio: the same device pixels at another ratio are
    // another bubble (its corners and its logical size differ).
    const QString atRatio = source + QStringLiteral("@%1").arg(ratio);
    // Path p, no retries, ratio 2 and a cropped 300 by 200 frame give p#0@2@300x200c. The arg
    // calls bind to the literal alone, so a percent sign in the path is left as it is.
    const QString key = atRatio + QStringLiteral("@%1x%2%3").arg(frame.width()).arg(frame.height()).arg(cropped ? "c" : "");
    if (std::optional<QPixmap> hit = memory_->find(key))
        return hit;
    if (!decoding_.contains(key)) {
        auto ticket = std::make_shared<Ticket>();
        request.wanted = ticket->wanted;
        decoding_.insert(key, ticket);
        // Finished tickets go first, so they take no places from decodes that still wait.
        std::erase_if(asked_, [](const std::shared_ptr<Ticket> &t) { return t->done; });
        asked_.push_back(ticket);
        // With 24 unfinished, one more request clears the flag of the oldest. The flag is read
        // only as a decode begins, so one already running still completes.
        while (asked_.size() > size_t(kDecodesWanted)) {
            asked_.front()->wanted->store(false);
            asked_.pop_front();
        }
        decode(id, source, atRatio, key, std::move(request));
    }
    const auto earlier = latest_.constFind(atRatio);
    return earlier == latest_.constEnd() ? std::nullopt : memory_->find(*earlier);
}

QCoro::Task<void> ChatImageLoader::decode(QString id, QString source, QString atRatio, QString key,
                                          ChatImageDecodeRequest request)
{
    QPointer<ChatImageLoader> self(this);
    // The worker holds only its own copies: the loader may be gone before it ends.
    QFuture<ChatImageDecoded> future = QtConcurrent::run(pool_, &decodeChatImage, std::move(request));
    const ChatImageDecoded decoded = co_await future;
    if (!self)
        co_return;
    // The key is released before the result is examined; otherwise a skipped decode would block
    // its own repeat.
    if (const std::shared_ptr<Ticket> ticket = decoding_.take(key))
        ticket->done = true;
    if (decoded.skipped)
        co_return; // asked for again when its row is painted again
    if (decoded.image.isNull()) {
        broken_.insert(source);
        // Tested with contains first, because the index operator would bring back a state that
        // forget removed.
        ChatImageState *state = states_.contains(id) ? &states_[id] : nullptr;
        // Compares with the state as it is now: when p#0 fails after a retry has made it p#1, the
        // new load is not marked failed.
        const bool file = state && state->resolvedPath &&
                          source == *state->resolvedPath + QLatin1Char('#') + QString::number(state->retryCount);
        if (state && decoded.refused && (file || source == QStringLiteral("mem:") + id)) {
            state->notPicture = true;
            Q_EMIT changed(id);
        } else if (file) {
            // A file that does not decode fails its bubble as a failed download does.
            state->failed = true;
            Q_EMIT changed(id);
        }
        co_return;
    }
    // Converted here and not in the worker, since pixmaps belong to the GUI thread. Both inserts
    // precede the signal so that the repaint finds the picture.
    memory_->insert(key, QPixmap::fromImage(decoded.image));
    latest_.insert(atRatio, key);
    Q_EMIT pictureReady(id);
}

QCoro::Task<void> ChatImageLoader::load(ChatMessage message, int generation)
{
    QPointer<ChatImageLoader> self(this);
    const QString id = message.clientMsgId;
    // Not checked for null: ensure and retry have just stored this generation, and the coroutine
    // runs straight on to its first wait.
    ChatImageState *state = current(id, generation);
    if (message.localPreview && !message.localPreview->isEmpty()) {
        state->resolvedPath.reset();
        state->loading = false;
        state->failed = false;
        Q_EMIT changed(id);
        co_return;
    }
    const std::optional<ChatMedia> media = message.media;
    if (!media) {
        state->loading = false;
        Q_EMIT changed(id);
        co_return;
    }
    auto lookup = fetcher_.lookup(id, media->localPath, media->url, media->thumbUrl);
    const std::optional<QString> found = co_await lookup;
    // The pointer is fetched again because the hash may have changed during the wait; null means
    // the bubble was forgotten or a newer load took over.
    if (!self || !(state = current(id, generation)))
        co_return;
    if (found && !found->isEmpty()) {
        state->resolvedPath = found;
        state->loading = false;
        state->failed = false;
        Q_EMIT changed(id);
        co_return;
    }
    const QString url = media::bubbleImageUrl(media->url, media->thumbUrl);
    // Nothing will be fetched, so the bubble ends neither loading nor failed.
    if (!fetcher_.autoFetch() || url.trimmed().isEmpty()) {
        state->resolvedPath.reset();
        state->loading = false;
        state->failed = false;
        Q_EMIT changed(id);
        co_return;
    }
    state->resolvedPath.reset();
    state->progress.reset();
    state->loading = true;
    state->failed = false;
    Q_EMIT changed(id);
    lastUrl_ = media::cacheBustMediaUrl(url, state->retryCount);
    media::ChatProgress onProgress = [self, id, generation](std::optional<double> value) {
        if (!self)
            return;
        // Progress from a replaced or forgotten load finds no matching generation and is dropped.
        if (ChatImageState *now = self->current(id, generation)) {
            now->progress = value;
            Q_EMIT self->changed(id);
        }
    };
    std::optional<QString> path;
    try {
        auto download = fetcher_.download(id, onProgress, lastUrl_, media::kBubbleRole);
        path = co_await download;
    } catch (...) {
        // Every kind of failure shows the same block; its text is not shown here.
    }
    if (!self || !(state = current(id, generation)))
        co_return;
    state->loading = false;
    // An empty path counts as a failure, just as a thrown download does.
    if (path && !path->isEmpty())
        state->resolvedPath = path;
    else
        state->failed = true;
    Q_EMIT changed(id);
}

} // namespace orvane

#include "moc_chat_image_loader.cpp"
