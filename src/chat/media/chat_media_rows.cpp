/*
 * Ties one message list to the loaders and players behind its media rows. The delegate asks for a
 * row's state, which files the message under its client id and may start its load; later it asks
 * for pictures by key, and the key leads back to the filed message. Clicks arrive as keys too and
 * are sent on by prefix. In the other direction, change signals gather ids that are settled
 * together from the event loop, and a ready picture just repaints. Nothing is settled or repainted
 * until attach has supplied the view and delegate.
 */
#include "chat/media/chat_media_rows.h"

#include "chat/media/chat_video_posters.h"
#include "chat/rows/chat_audio_playback.h"
#include "chat/rows/chat_row_video.h"

#include "ui/nav/page_stack.h"
#include "chat/composer/dsk_save_io.h"
#include "chat/media/chat_image_preview_page.h"
#include "core/transport/errors.h"
#include "media/files/chat_file_errors.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_location.h"
#include "media/pictures/chat_image_display.h"

#include <QAbstractItemView>
#include <utility>

namespace orvane {

ChatMediaRows::ChatMediaRows(ChatImageFetcher &images, ChatFileOpenBackend &files, QObject *parent,
                             ChatImageMemory *memory)
    : QObject(parent), fetcher_(images), loader_(images, nullptr, nullptr, memory), files_(files), opener_(files),
      locations_(images, memory), runMemory_(memory)
{
    // States change while rows are being laid out (a load that answers at once): the rows
    // that changed are settled from the event loop, once per burst.
    const auto repaint = [this](const QString &clientMsgId) { noteChanged(clientMsgId); };
    connect(&loader_, &ChatImageLoader::changed, this, repaint);
    // A decoded picture changes no layout: the rows showing it are painted again.
    connect(&loader_, &ChatImageLoader::pictureReady, this, [this] {
        // Null before attach and again once the view is destroyed. The signal's id is ignored and
        // the whole viewport repainted.
        if (view_)
            view_->viewport()->update();
    });
    connect(&opener_, &ChatFileOpener::changed, this, repaint);
    connect(&opener_, &ChatFileOpener::notice, this, &ChatMediaRows::notice);
    connect(&locations_, &ChatLocationThumbs::changed, this, repaint);
    connect(&locations_, &ChatLocationThumbs::pictureReady, this, [this] {
        if (view_)
            view_->viewport()->update();
    });
    connect(&locations_, &ChatLocationThumbs::notice, this, &ChatMediaRows::notice);
}

void ChatMediaRows::noteChanged(const QString &clientMsgId)
{
    // A set, so repeats merge: three signals for one message and one for another leave two ids and
    // a single queued call.
    changedIds_.insert(clientMsgId);
    if (relayoutQueued_)
        return;
    relayoutQueued_ = true;
    // Queued even within one thread, so the layout that raised the signal finishes first. Qt drops
    // the call if this object is destroyed before it runs.
    QMetaObject::invokeMethod(this, &ChatMediaRows::settleChangedRows, Qt::QueuedConnection);
}

void ChatMediaRows::setAudioPlayback(ChatAudioPlayback *audio)
{
    // Cuts the old player's signals first: it would otherwise go on marking rows, and setting the
    // same player twice would connect it twice. Null just detaches.
    if (audio_)
        disconnect(audio_, nullptr, this, nullptr);
    audio_ = audio;
    if (audio)
        connect(audio, &ChatAudioPlayback::changed, this, &ChatMediaRows::noteChanged);
}

// With null, video rows get a default state and no poster, and their clicks do nothing.
void ChatMediaRows::setVideoPosters(ChatVideoPosters *videos)
{
    if (videos_)
        disconnect(videos_, nullptr, this, nullptr);
    videos_ = videos;
    if (videos)
        connect(videos, &ChatVideoPosters::changed, this, &ChatMediaRows::noteChanged);
}

void ChatMediaRows::settleChangedRows()
{
    // Flag and ids are reset before the work: the layouts below ask for states, which can start
    // loads and report changes. Those then queue a fresh pass instead of altering the set being
    // walked.
    relayoutQueued_ = false;
    const QSet<QString> ids = std::exchange(changedIds_, {});
    const auto *model = view_ ? qobject_cast<const ChatRowModel *>(view_->model()) : nullptr;
    if (!model || !delegate_)
        return;
    // Laying out the whole list asks every row for its size, tens of milliseconds on a long
    // chat; a state change mostly keeps its row's height, and then only that row is painted.
    const int width = view_->viewport()->width();
    for (const QString &id : ids) {
        // The message may have left the list since its change was noted.
        const int at = model->rowOfClientId(id);
        if (at < 0)
            continue;
        const QModelIndex index = model->index(at);
        const QRect shown = view_->visualRect(index);
        const auto layout = delegate_->layoutOf(model->rowAt(at), width);
        // The new height is cut to whole pixels before comparing: 72.6 matches a row shown at 72.
        if (layout && shown.height() != int(layout->height)) {
            ++fullLayouts_;
            view_->doItemsLayout();
            view_->viewport()->update();
            // The full layout covers the remaining ids as well.
            return;
        }
        view_->viewport()->update(shown);
    }
}

void ChatMediaRows::attach(ChatRowDelegate &delegate, QAbstractItemView &view, ChatRowDelegate::PictureSource avatars)
{
    view_ = &view;
    delegate_ = &delegate;
    avatars_ = std::move(avatars);
    // The bubbles of posters, map thumbnails and avatars count against the run's pictures too.
    if (runMemory_)
        delegate.setBubbleMemory(runMemory_);
    // The delegate keeps these callbacks with a bare `this`, so it must not ask for states or
    // pictures once this object is gone.
    delegate.setMediaStateSource([this](const ChatRowItem &row) { return stateOf(row); });
    delegate.setPictureSource([this](const QString &key) { return pictureOf(key); });
    delegate.setImageSource(
        [this](const QString &key, QSize frame, bool cropped, qreal ratio) {
            return imagePictureOf(key, frame, cropped, ratio);
        });
    connect(&delegate, &ChatRowDelegate::mediaActivated, this, &ChatMediaRows::activate);
}

// More than a getter: for images and videos it also makes sure the load is under way, and for
// images and locations it files the message that imagePictureOf needs.
ChatRowMediaState ChatMediaRows::stateOf(const ChatRowItem &row)
{
    ChatRowMediaState state;
    if (!row.message)
        return state;
    const ChatMessage &message = *row.message;
    if (row.kind == ChatBodyKind::image) {
        // Replaces any earlier copy under this id, so pictures are asked for with the newest
        // message.
        messages_.insert(message.clientMsgId, row.message);
        // Comes before the state is read, so a load that starts or answers at once is already
        // reflected in it.
        loader_.ensure(message);
        const ChatImageState *image = loader_.stateOf(message.clientMsgId);
        if (image && image->notPicture) {
            // Its file is no picture the chat shows: the card opens it as any other file.
            const ChatFileCardState file = opener_.stateOf(message.clientMsgId);
            state.asFile = true;
            state.busy = file.downloading;
            state.failed = file.downloadFailed;
            state.progress = file.progress;
            return state;
        }
        if (image) {
            state.busy = image->loading;
            state.failed = image->failed;
            state.progress = image->progress;
        }
        // Either source is enough: the sender's preview bytes or a file the loader has resolved.
        // It keeps the image body from drawing its progress ring.
        state.hasPicture = (message.localPreview && !message.localPreview->isEmpty()) ||
                           (image && image->resolvedPath.has_value());
    } else if (row.kind == ChatBodyKind::location) {
        messages_.insert(message.clientMsgId, row.message);
        state = locations_.stateOf(message);
    } else if (row.kind == ChatBodyKind::audio) {
        if (audio_)
            state = audio_->stateOf(message);
    } else if (row.kind == ChatBodyKind::video) {
        if (videos_) {
            videos_->ensure(message);
            state = videos_->stateOf(message);
        }
    } else if (row.kind == ChatBodyKind::file) {
        const ChatFileCardState file = opener_.stateOf(message.clientMsgId);
        state.busy = file.downloading;
        state.failed = file.downloadFailed;
        state.progress = file.progress;
    }
    return state;
}

std::optional<QPixmap> ChatMediaRows::pictureOf(const QString &key) const
{
    // Keys without the image scheme belong to the avatar source given to attach, if there was one.
    if (!key.startsWith(kChatImagePictureScheme))
        return avatars_ ? avatars_(key) : std::nullopt;
    return std::nullopt; // image bodies are asked with their frame
}

std::optional<ChatRowPicture> ChatMediaRows::imagePictureOf(const QString &key, QSize frame, bool cropped,
                                                            qreal ratio)
{
    // Passes "no picture" through. The flag tells the delegate whether the pixmap is already the
    // finished bubble: true for images, false for posters and maps.
    const auto made = [](std::optional<QPixmap> picture, bool finished) -> std::optional<ChatRowPicture> {
        return picture ? std::optional<ChatRowPicture>(ChatRowPicture{*picture, finished}) : std::nullopt;
    };
    if (key.startsWith(kChatVideoPictureScheme))
        return made(videos_ ? videos_->posterOf(key.mid(kChatVideoPictureScheme.size())) : std::nullopt, false);
    if (const auto location = chatLocationPictureOf(key)) {
        // The key holds the card's width and the message id. An id that stateOf has not filed
        // gives a null message and so no picture.
        const SharedChatMessage message = messages_.value(location->second);
        return made(message ? locations_.pictureOf(*message, location->first, ratio) : std::nullopt, false);
    }
    if (!key.startsWith(kChatImagePictureScheme))
        return std::nullopt;
    // "chatimage:abc" looks up "abc".
    const SharedChatMessage message = messages_.value(key.mid(kChatImagePictureScheme.size()));
    // Image bodies come decoded as their bubbles.
    return made(message ? loader_.pictureOf(*message, frame, cropped, ratio) : std::nullopt, true);
}

void ChatMediaRows::activate(const SharedChatRow &row, const QString &key)
{
    if (!row || !row->message)
        return;
    const ChatMessage &message = *row->message;
    // Video rows are handled first because "chatAvPlay-" is shared: here it opens the fullscreen
    // player, further down it toggles the voice playback.
    if (row->kind == ChatBodyKind::video) {
        if (!videos_)
            return;
        // The dash is part of each prefix, so "chatVideo-" does not match a poster retry key; the
        // image keys below rely on the same.
        if (key.startsWith(QLatin1String("chatVideoPosterRetry-")))
            videos_->retryPoster(message);
        else if (key.startsWith(QLatin1String("chatVideo-")) || key.startsWith(QLatin1String("chatAvPlay-")) ||
                 key.startsWith(QLatin1String("chatAvFullscreen-")))
            videos_->openFullscreen(message);
        return;
    }
    if (key.startsWith(QLatin1String("chatAvPlay-")) || key.startsWith(QLatin1String("chatAudioRetry-"))) {
        if (audio_)
            audio_->toggle(message);
    } else if (key.startsWith(QLatin1String("chatImageRetry-")))
        loader_.retry(message);
    else if (key.startsWith(QLatin1String("chatLocationMapRetry-")))
        locations_.retry(message.clientMsgId);
    else if (key.startsWith(QLatin1String("chatLocation-")))
        locations_.openMap(message);
    else if (key.startsWith(QLatin1String("chatImage-")))
        openPreview(message);
    else if (key.startsWith(QLatin1String("chatFileCard-")) || key.startsWith(QLatin1String("chatFileRetry-")))
        opener_.open(message);
    else if (key.startsWith(QLatin1String("chatFileSave-")) && row->canSaveAs &&
             message.status != QLatin1String("pending"))
        saveAs(message);
}

// Takes the message by value: the coroutine outlives the click that started it, and a reference
// could dangle after the first suspension.
QCoro::Task<void> ChatMediaRows::saveAs(ChatMessage message)
{
    // These rows may be destroyed while the save is suspended, so the notice at the end goes
    // through this guard.
    QPointer<ChatMediaRows> self(this);
    // Its own share keeps the dialogs alive even if setSaveDialogs replaces them meanwhile.
    std::shared_ptr<FileDialogPort> dialogs = saveDialogs_;
    if (!dialogs || message.kind != QLatin1String("file"))
        co_return;
    const ChatFileCardView card = chatFileCardView(message, {});
    const media::ChatFileRef ref = chatFileRefOf(message);
    // The callback captures this pointer and a copy of the file reference, not `this`, so it does
    // not depend on the rows; the backend must live until the save ends.
    ChatFileOpenBackend *files = &files_;
    // Bound to the card's file identity: the cache keys entries by digest, URL and name.
    ChatFileLocalCopy localCopy = [files, ref](QString localPath, QString) {
        return files->localCopy(ref, std::move(localPath));
    };
    const QString localPath = message.media ? message.media->localPath.value_or(QString()) : QString();
    QString failure;
    try {
        auto saving = dskSaveChatFileAs(dialogs, localCopy, localPath, card.title, card.url);
        co_await saving;
    } catch (const media::ChatFileDownloadException &error) {
        failure = error.message();
    } catch (const StateError &error) {
        failure = error.message();
    } catch (...) {
        // Last resort for errors without a text of their own to show. Nothing escapes the
        // coroutine from the save, and a run without an exception leaves the text empty and shows
        // no notice.
        failure = QStringLiteral("保存失败");
    }
    if (!failure.isEmpty() && self)
        Q_EMIT self->notice(failure);
}

void ChatMediaRows::openPreview(const ChatMessage &message)
{
    if (!media::chatImageCanPreview(message) || message.status == QLatin1String("pending") || !view_)
        return;
    // Collects the image rows of the whole model, not just those on screen, in list order. Rows
    // shown as files are left out; an image with no load state yet still counts.
    QList<ChatMessage> shown;
    if (const auto *model = qobject_cast<const ChatRowModel *>(view_->model()))
        for (int i = 0; i < model->rowCount(); ++i)
            if (const SharedChatRow row = model->rowAt(i); row && row->message && row->kind == ChatBodyKind::image) {
                const ChatImageState *image = loader_.stateOf(row->message->clientMsgId);
                if (!image || !image->notPicture)
                    shown.append(*row->message);
            }
    const QList<media::ChatImageSlide> slides = media::chatImageSlidesOf(shown);
    const int at = media::chatImageSlideIndex(slides, message.clientMsgId);
    // The full address is preferred, then the thumbnail's, else an empty string.
    const QString url = message.media->url.isEmpty() ? message.media->thumbUrl.value_or(QString()) : message.media->url;
    PageStack *stack = PageStack::of(view_);
    if (!stack)
        return;
    // Created after the stack is known to exist, so no page is left without an owner. An index of
    // -1, when the message has no slide, becomes the first slide.
    stack->open(new ChatImagePreviewPage(fetcher_, url, message.clientMsgId, message.media->localPath, slides,
                                         std::max(0, at), nullptr, runMemory_));
}

} // namespace orvane

#include "moc_chat_media_rows.cpp"
