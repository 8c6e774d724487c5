/*
 * Runs poster checks for video messages and remembers, per client message id, the check's state,
 * the poster and the last playback position. ensure records an entry and queues it, pump starts
 * runCheck while places are free, and finishCheck frees the place, announces the row and pumps
 * again. Entries are compared by pointer, so a check that returns after dispose finds its entry no
 * longer current and leaves the map alone. openFullscreen builds the player's request from the
 * same entry and writes the stopping position back when the page has gone.
 */
#include "chat/media/chat_video_posters.h"

#include "media/video/video_landing.h"

#include <QPointer>

namespace orvane {
namespace {

// After a true answer callers may use message.media without testing it again.
bool chatVideoOpenable(const ChatMessage &message)
{
    return message.status != QLatin1String("pending") && message.status != QLatin1String("failed") && message.media &&
           !message.media->url.trimmed().isEmpty();
}

// Gives runCheck something to await when no landing was set, so that case ends as an ordinary
// failed check.
QCoro::Task<std::optional<QString>> chatVideoNoLanding() { co_return std::nullopt; }

// The fullscreen player's landing: the file, once the poster child has read it. A static
// coroutine over values, as the page may go while it runs.
QCoro::Task<std::optional<QString>> chatVideoCheckedLanding(ChatVideoPosters::Landing landing, ChatMessage message,
                                                            std::weak_ptr<media::VideoPosterMaker> posters,
                                                            bool checked)
{
    if (!landing)
        co_return std::nullopt;
    auto landed = landing(message);
    const std::optional<QString> path = co_await landed;
    // A check that had passed when the page was opened is not repeated; the path goes straight to
    // the player.
    if (!path || checked)
        co_return path;
    const std::shared_ptr<media::VideoPosterMaker> maker = posters.lock();
    if (!maker)
        co_return std::nullopt;
    auto making = maker->poster(*path, ChatVideoPosters::kPosterBox);
    const QImage poster = co_await making;
    // The image itself is dropped; what counts is whether one could be made from the file.
    if (poster.isNull())
        co_return std::nullopt;
    co_return path;
}

} // namespace

// A check moves from queued to running to ready or failed. An entry with none of these set belongs
// to a message without an address, or was made only to hold a resume position.
struct ChatVideoPosters::Entry
{
    bool queued = false;
    bool running = false;
    bool ready = false;
    bool failed = false;
    QPixmap poster; // made on the UI thread once, painted many times
    std::optional<qint64> resumeMs;
};

ChatVideoPosters::ChatVideoPosters(Landing landing, std::shared_ptr<media::VideoPosterMaker> posters,
                                   media::VideoPlayerFactory fullscreenPlayers, QObject *parent)
    : QObject(parent), landing_(std::move(landing)), posters_(std::move(posters)),
      fullscreenPlayers_(std::move(fullscreenPlayers))
{
}

ChatVideoPosters::~ChatVideoPosters() { dispose(); }

void ChatVideoPosters::dispose()
{
    if (disposed_)
        return;
    // Set before stopAll, so a check that ends because of it cannot make pump start another.
    disposed_ = true;
    queue_.clear();
    // Taken out first: a stopped child's answer must find nothing to change.
    entries_.clear();
    if (posters_)
        posters_->stopAll();
}

// Compares the pointer, not just the id: after a retry the same id has a new entry, and the old
// one must no longer count.
bool ChatVideoPosters::current(const QString &id, const std::shared_ptr<Entry> &entry) const
{
    return !disposed_ && entries_.value(id) == entry;
}

void ChatVideoPosters::ensure(const ChatMessage &message)
{
    const QString id = message.clientMsgId;
    if (disposed_ || id.isEmpty() || entries_.contains(id))
        return;
    // A video still on its way out gets its check once it has gone: the sender's own bubble
    // would otherwise stay without a poster until the chat is opened again.
    if (message.status == QLatin1String("pending") || message.status == QLatin1String("failed"))
        return;
    auto entry = std::make_shared<Entry>();
    // Recorded before the address is tested, so a message without a usable one is not examined
    // again on later calls. A pending message returned above without an entry, which lets a later
    // call start its check.
    entries_.insert(id, entry);
    if (!chatVideoOpenable(message))
        return;
    // An address the file host would not serve (a local file, data) is never opened.
    if (!media::videoUrlPlayable(message.media->url)) {
        entry->failed = true;
        return;
    }
    entry->queued = true;
    queue_.append({message, entry});
    pump();
}

void ChatVideoPosters::pump()
{
    // With a limit of 2 and five messages queued, two start and three wait; when one finishes,
    // running_ drops to 1 and the next is taken.
    while (!disposed_ && running_ < kConcurrentChecks && !queue_.isEmpty()) {
        auto [message, entry] = queue_.takeFirst();
        if (!current(message.clientMsgId, entry))
            continue;
        entry->queued = false;
        entry->running = true;
        // Counted before the call, as runCheck may finish without waiting and come back through
        // finishCheck into a nested pump.
        ++running_;
        runCheck(std::move(message), std::move(entry));
    }
}

void ChatVideoPosters::finishCheck(const QString &id, const std::shared_ptr<Entry> &entry)
{
    // Given back for a stale entry too, since its check took a place; otherwise the queue would
    // stall after two of them.
    --running_;
    if (current(id, entry)) {
        entry->running = false;
        Q_EMIT changed(id);
    }
    pump();
}

QCoro::Task<void> ChatVideoPosters::runCheck(ChatMessage message, std::shared_ptr<Entry> entry)
{
    QPointer<ChatVideoPosters> self(this);
    const QString id = message.clientMsgId;
    auto landing = landing_ ? landing_(message) : chatVideoNoLanding();
    const std::optional<QString> path = co_await landing;
    // If the object went during the wait, no member may be touched, not even the counter. This is
    // tested again after the second wait.
    if (!self)
        co_return;
    if (!current(id, entry)) {
        finishCheck(id, entry);
        co_return;
    }
    QImage poster;
    if (path && posters_) {
        // This reference keeps the maker alive across the wait, even if the owner goes meanwhile.
        const std::shared_ptr<media::VideoPosterMaker> maker = posters_;
        auto making = maker->poster(*path, kPosterBox);
        poster = co_await making;
        if (!self)
            co_return;
    }
    if (!current(id, entry)) {
        finishCheck(id, entry);
        co_return;
    }
    // A file that could not be landed, a missing maker and a refused video all arrive here as a
    // null image.
    if (poster.isNull()) {
        entry->failed = true;
        finishCheck(id, entry);
        co_return;
    }
    // Filled in before finishCheck, whose changed signal makes the row read this state.
    entry->ready = true;
    entry->poster = QPixmap::fromImage(poster);
    finishCheck(id, entry);
}

ChatRowMediaState ChatVideoPosters::stateOf(const ChatMessage &message) const
{
    ChatRowMediaState state;
    const std::shared_ptr<Entry> entry = entries_.value(message.clientMsgId);
    if (!entry)
        return state;
    state.busy = entry->queued || entry->running;
    state.failed = entry->failed;
    state.hasPicture = !entry->poster.isNull();
    return state;
}

std::optional<QPixmap> ChatVideoPosters::posterOf(const QString &clientMsgId) const
{
    const std::shared_ptr<Entry> entry = entries_.value(clientMsgId);
    if (!entry || entry->poster.isNull())
        return std::nullopt;
    return entry->poster;
}

bool ChatVideoPosters::posterReady(const QString &clientMsgId) const
{
    const std::shared_ptr<Entry> entry = entries_.value(clientMsgId);
    return entry && entry->ready;
}

std::optional<qint64> ChatVideoPosters::resumePositionOf(const QString &clientMsgId) const
{
    const std::shared_ptr<Entry> entry = entries_.value(clientMsgId);
    return entry ? entry->resumeMs : std::nullopt;
}

void ChatVideoPosters::retryPoster(const ChatMessage &message)
{
    const QString id = message.clientMsgId;
    const std::shared_ptr<Entry> old = entries_.value(id);
    // A check still waiting or running is left to finish, so repeated clicks do not queue the same
    // video twice.
    if (disposed_ || (old && (old->queued || old->running)))
        return;
    entries_.remove(id);
    ensure(message);
    // The fresh entry starts empty, so the playback position is carried over from the old one.
    if (old)
        if (const std::shared_ptr<Entry> fresh = entries_.value(id))
            fresh->resumeMs = old->resumeMs;
    Q_EMIT changed(id);
}

QCoro::Task<void> ChatVideoPosters::openFullscreen(ChatMessage message)
{
    if (disposed_ || !chatVideoOpenable(message) || !opener_)
        co_return;
    const QString id = message.clientMsgId;
    const std::shared_ptr<Entry> entry = entries_.value(id);
    VideoFullscreenRequest request;
    request.url = message.media->url;
    // A peer's file reaches the in-process player only after the poster child read it.
    request.land = [landing = landing_, message, posters = std::weak_ptr<media::VideoPosterMaker>(posters_),
                    checked = entry && entry->ready]() {
        return chatVideoCheckedLanding(landing, message, posters, checked);
    };
    request.players = fullscreenPlayers_;
    request.startMs = entry ? entry->resumeMs.value_or(0) : 0;
    // A video whose poster check succeeded opens paused at its place; one that did not
    // starts playing, so the user sees whether it plays at all.
    request.autoplay = !(entry && entry->ready);
    const qint64 startMs = request.startMs;
    QPointer<ChatVideoPosters> self(this);
    auto open = opener_(std::move(request));
    const std::optional<VideoFullscreenResult> result = co_await open;
    if (!self || self->disposed_)
        co_return;
    // Looked up again, because a retry may have replaced the entry while the page was open.
    std::shared_ptr<Entry> now = entries_.value(id);
    if (!now) {
        now = std::make_shared<Entry>();
        entries_.insert(id, now);
    }
    // A page taken away from outside hands back nothing, so the old place is kept: opened at 12000
    // ms, it stays at 12000.
    now->resumeMs = result ? result->positionMs : startMs;
}

} // namespace orvane

#include "moc_chat_video_posters.cpp"
