/*
 * Derives what a file card shows and runs its open action. The view is computed afresh from the
 * message and a small per-card state, so nothing shown is stored twice. ChatFileOpener owns those
 * states, keyed by client message id: open checks the view, asks the backend whether the file is
 * cached, runs the open or download, and emits changed after each state update so that stateOf can
 * be read again. ChatFileCacheBackend forwards the same calls to the cache.
 */
#include "chat/media/chat_file_card.h"

#include "core/base/file_names.h"
#include "media/files/chat_file_cache.h"
#include "media/files/chat_file_errors.h"
#include "media/files/file_bubble_memory.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Blends each channel, alpha included, as a + (b - a) * t, so t 0 gives a and t 1 gives b. The
// archive tone, danger to warning at 0.4, comes out as red 252, green 107, blue 49.
QColor fileToneMix(const QColor &a, const QColor &b, double t)
{
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

} // namespace

QColor fileToneColor(const FileToneColours &colours, media::FileTone tone)
{
    const QColor accent = QColor::fromRgba(0xFF2F6B49);
    const QColor warning = QColor::fromRgba(0xFFFF9200);
    const QColor danger = QColor::fromRgba(0xFFFA5151);
    switch (tone) {
    case media::FileTone::Doc:
        return colours.link;
    case media::FileTone::Sheet:
        return accent;
    case media::FileTone::Slides:
        return warning;
    case media::FileTone::Image:
        return fileToneMix(colours.link, danger, 0.42);
    case media::FileTone::Video:
        return fileToneMix(accent, colours.link, 0.55);
    case media::FileTone::Audio:
        return fileToneMix(colours.link, colours.textPrimary, 0.35);
    case media::FileTone::Archive:
        return fileToneMix(danger, warning, 0.4);
    case media::FileTone::Generic:
        break;
    }
    // Reached by Generic and by a value outside the enum, since the switch has no default.
    return colours.textSecondary;
}

ChatFileCardView chatFileCardView(const ChatMessage &message, const ChatFileCardState &state)
{
    ChatFileCardView view;
    view.title = media::chatFileTitle(message.body, message.media);
    view.ext = message.media ? message.media->ext : fileExtOf(view.title);
    view.size = message.media ? message.media->size : 0;
    view.url = message.media ? message.media->url : QString();
    view.pending = message.status == QLatin1String("pending");
    view.failed = message.status == QLatin1String("failed");
    view.mark = media::fileTypeMark(view.ext);
    view.tone = media::fileToneOf(view.ext);
    view.busy = view.pending || state.downloading;
    // A missing progress counts as 0, and values are clamped before scaling: 0.426 gives 43 and
    // 1.2 gives 100. Idle cards leave percent empty.
    auto percentOf = [](std::optional<double> value) {
        return int(std::lround(std::clamp(value.value_or(0.0), 0.0, 1.0) * 100));
    };
    if (view.pending)
        view.percent = percentOf(message.uploadProgress);
    else if (state.downloading)
        view.percent = percentOf(state.progress);
    // The opening flag alone blocks a second tap, even during a download, because open keeps it
    // set until the backend's run ends.
    view.canOpen = !view.pending && !view.failed && !view.url.isEmpty() && !state.opening;
    return view;
}

media::ChatFileRef chatFileRefOf(const ChatMessage &message)
{
    media::ChatFileRef ref;
    ref.name = media::chatFileTitle(message.body, message.media);
    if (message.media) {
        ref.url = message.media->url;
        ref.md5 = message.media->md5;
        ref.size = message.media->size;
    }
    return ref;
}

QCoro::Task<bool> ChatFileCacheBackend::isCached(media::ChatFileRef ref)
{
    return cache_.isCached(std::move(ref));
}

QCoro::Task<void> ChatFileCacheBackend::openOrDownload(media::ChatFileRef ref, QString localPath,
                                                       media::ChatProgress onProgress)
{
    return cache_.openOrDownload(std::move(ref), std::move(localPath), std::move(onProgress));
}

QCoro::Task<QString> ChatFileCacheBackend::localCopy(media::ChatFileRef ref, QString localPath)
{
    return cache_.ensureLocal(std::move(ref), std::move(localPath));
}

// The reference is ignored. An empty file is refused like a missing one; as this is a coroutine,
// the exception reaches the caller at its co_await.
QCoro::Task<QString> ChatFileOpenBackend::localCopy(media::ChatFileRef, QString localPath)
{
    const QFileInfo file(localPath);
    if (localPath.isEmpty() || !file.isFile() || file.size() <= 0)
        throw media::ChatFileNotCachedException();
    co_return file.absoluteFilePath();
}

ChatFileOpener::ChatFileOpener(ChatFileOpenBackend &backend, QObject *parent) : QObject(parent), backend_(backend) {}

QCoro::Task<void> ChatFileOpener::open(ChatMessage message)
{
    const QString id = message.clientMsgId;
    if (!chatFileCardView(message, states_.value(id)).canOpen)
        co_return;
    QPointer<ChatFileOpener> self(this);
    // Replaces the whole state, clearing the last failure and progress. No wait lies between the
    // check above and this line, so a second tap finds opening set.
    states_[id] = ChatFileCardState{true, false, false, std::nullopt};
    Q_EMIT changed(id);
    const media::ChatFileRef ref = chatFileRefOf(message);
    auto cachedCheck = backend_.isCached(ref);
    const bool cached = co_await cachedCheck;
    if (!self)
        co_return;
    if (!cached) {
        // Looked up again by id: during the wait another card's open may have added to the hash,
        // which would invalidate a reference.
        states_[id].downloading = true;
        Q_EMIT changed(id);
    }
    media::ChatProgress onProgress;
    if (!cached)
        onProgress = [self, id](std::optional<double> value) {
            if (!self)
                return;
            self->states_[id].progress = value;
            Q_EMIT self->changed(id);
        };
    std::optional<QString> failure;
    bool downloadFailed = false;
    try {
        auto run = backend_.openOrDownload(ref, message.media ? message.media->localPath.value_or(QString()) : QString(),
                                           onProgress);
        co_await run;
    } catch (const media::ChatFileNotCachedException &) {
        failure = QStringLiteral("请先下载");
    } catch (const media::ChatFileOpenException &error) {
        failure = error.message();
    } catch (const media::ChatFileDownloadException &error) {
        // Set here and in the catch-all only: a file that is not cached or will not open gets a
        // notice without counting as a failed download.
        downloadFailed = true;
        failure = error.message();
    } catch (...) {
        downloadFailed = true;
        failure = QStringLiteral("下载失败，请重试");
    }
    if (!self)
        co_return;
    ChatFileCardState &state = states_[id];
    state.opening = false;
    state.downloading = false;
    state.progress.reset();
    state.downloadFailed = downloadFailed;
    Q_EMIT changed(id);
    if (failure)
        Q_EMIT notice(*failure);
}

} // namespace orvane

#include "moc_chat_file_card.cpp"
