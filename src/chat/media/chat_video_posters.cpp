#include "chat/media/chat_video_posters.h"

#include "media/video_landing.h"

#include <QPointer>

namespace orvane {
namespace {

bool chatVideoOpenable(const ChatMessage &message)
{
    return message.status != QLatin1String("pending") && message.status != QLatin1String("failed") && message.media &&
           !message.media->url.trimmed().isEmpty();
}

QCoro::Task<std::optional<QString>> chatVideoNoLanding() { co_return std::nullopt; }

} // namespace

struct ChatVideoPosters::Entry
{
    bool queued = false;
    bool running = false;
    bool ready = false;
    bool failed = false;
    QPixmap poster; // made on the UI thread once, painted many times
    std::optional<qint64> resumeMs;
    // The player a check is loading, released at once when the page goes.
    std::shared_ptr<media::VideoPlayer> player;
};

ChatVideoPosters::ChatVideoPosters(Landing landing, media::VideoPlayerFactory posterPlayers,
                                   media::VideoPlayerFactory fullscreenPlayers, QObject *parent)
    : QObject(parent), landing_(std::move(landing)), posterPlayers_(std::move(posterPlayers)),
      fullscreenPlayers_(std::move(fullscreenPlayers))
{
}

ChatVideoPosters::~ChatVideoPosters() { dispose(); }

void ChatVideoPosters::dispose()
{
    disposed_ = true;
    queue_.clear();
    // Taken out first: a released player's answer must find nothing to change.
    const auto entries = std::exchange(entries_, {});
    for (const std::shared_ptr<Entry> &entry : entries)
        if (const std::shared_ptr<media::VideoPlayer> player = std::exchange(entry->player, nullptr))
            player->release();
}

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
    while (!disposed_ && running_ < kConcurrentChecks && !queue_.isEmpty()) {
        auto [message, entry] = queue_.takeFirst();
        if (!current(message.clientMsgId, entry))
            continue;
        entry->queued = false;
        entry->running = true;
        ++running_;
        runCheck(std::move(message), std::move(entry));
    }
}

void ChatVideoPosters::finishCheck(const QString &id, const std::shared_ptr<Entry> &entry)
{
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
    if (!self)
        co_return;
    if (!current(id, entry)) {
        finishCheck(id, entry);
        co_return;
    }
    std::shared_ptr<media::VideoPlayer> player(path && posterPlayers_ ? posterPlayers_() : nullptr);
    bool loaded = false;
    if (player) {
        entry->player = player;
        auto load = player->load(*path);
        loaded = co_await load;
        if (!self) {
            player->release();
            co_return;
        }
        entry->player.reset();
        if (loaded && current(id, entry)) {
            player->pause();
            player->seek(0);
        }
        // The check only proves the video opens: no player is held per bubble.
        player->release();
    }
    if (!current(id, entry)) {
        finishCheck(id, entry);
        co_return;
    }
    if (!loaded) {
        entry->failed = true;
        finishCheck(id, entry);
        co_return;
    }
    entry->ready = true;
    Q_EMIT changed(id);
    if (frames_) {
        auto frame = frames_(*path, kPosterBox);
        const QImage poster = co_await frame;
        if (!self)
            co_return;
        if (current(id, entry) && !poster.isNull())
            entry->poster = QPixmap::fromImage(poster);
    }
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
    if (disposed_ || (old && (old->queued || old->running)))
        return;
    entries_.remove(id);
    ensure(message);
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
    request.land = [landing = landing_, message]() { return landing ? landing(message) : chatVideoNoLanding(); };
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
    std::shared_ptr<Entry> now = entries_.value(id);
    if (!now) {
        now = std::make_shared<Entry>();
        entries_.insert(id, now);
    }
    now->resumeMs = result ? result->positionMs : startMs;
}

} // namespace orvane
