/*
 * Drives playback of voice messages through one entry per client message id. A tap enters at
 * toggle, which lands the clip if the entry has no player yet, then plays or pauses it; two timers
 * and the player's callbacks move the entry on from there. They look the entry up by id each time,
 * so a late call after dispose finds nothing and does nothing. Painting reads the result through
 * stateOf after a changed signal.
 */
#include "chat/rows/chat_audio_playback.h"

#include "chat/rows/chat_row_audio.h"
#include "core/base/time_source.h"
#include "media/voice/voice_file_player.h"

#include <QPointer>
#include <chrono>

namespace orvane {

// Shared ownership lets a suspended toggle keep its entry alive after the store has dropped it.
struct ChatAudioPlayback::Entry
{
    std::unique_ptr<media::VoiceFilePlayer> player;
    bool playing = false;
    bool loading = false;
    std::optional<QString> error;
    // Counted up by the clock's ticks, not read from the player.
    qint64 elapsedMs = 0;
    int clipSeconds = 0;
    std::unique_ptr<Timer> clock;
    std::unique_ptr<Timer> wave;
    int waveTicks = 0;
};

ChatAudioPlayback::ChatAudioPlayback(Landing landing, PlayerFactory players, TimerSource &timers, QObject *parent)
    : QObject(parent), landing_(std::move(landing)), players_(std::move(players)), timers_(timers)
{
}

ChatAudioPlayback::~ChatAudioPlayback() { dispose(); }

void ChatAudioPlayback::dispose()
{
    // Set first, so that a later toggle returns before it can create an entry.
    disposed_ = true;
    // Taken out first: a player's dispose must not reach an entry being torn down.
    const auto entries = std::exchange(entries_, {});
    for (const std::shared_ptr<Entry> &entry : entries) {
        entry->clock.reset();
        entry->wave.reset();
        discardPlayer(*entry);
    }
}

ChatAudioPlayback::Entry *ChatAudioPlayback::entryOf(const QString &clientMsgId) const
{
    const auto found = entries_.find(clientMsgId);
    return found == entries_.end() ? nullptr : found->get();
}

ChatAudioPlayback::Entry &ChatAudioPlayback::ensure(const QString &clientMsgId)
{
    auto found = entries_.find(clientMsgId);
    if (found == entries_.end())
        found = entries_.insert(clientMsgId, std::make_shared<Entry>());
    return **found;
}

ChatRowMediaState ChatAudioPlayback::stateOf(const ChatMessage &message) const
{
    ChatRowMediaState state;
    const Entry *entry = entryOf(message.clientMsgId);
    if (!entry)
        return state;
    state.busy = entry->loading;
    state.playing = entry->playing;
    state.elapsedMs = entry->elapsedMs;
    // -1 stands for a wave at rest; while playing, the tick count runs through 0, 1 and 2.
    state.wavePhase = entry->playing ? entry->waveTicks % 3 : -1;
    state.playError = entry->error;
    return state;
}

void ChatAudioPlayback::discardPlayer(Entry &entry)
{
    // Moved out before anything can throw, so the entry is without a player whatever happens
    // below.
    std::unique_ptr<media::VoiceFilePlayer> player = std::move(entry.player);
    if (!player)
        return;
    try {
        // The callbacks are cleared before dispose, so the player cannot report an end or an error
        // while it is released.
        player->setOnEnded({});
        player->setOnError({});
        player->dispose();
    } catch (...) {
        // A player that cannot be released cleanly is dropped all the same.
    }
}

QCoro::Task<media::VoicePlaybackReady> ChatAudioPlayback::resolvePlayback(ChatMessage message)
{
    if (!landing_)
        co_return media::VoicePlaybackReady::failed(QString());
    auto land = landing_(std::move(message));
    media::VoicePlaybackReady ready = co_await land;
    co_return ready;
}

// Loads on the first tap and flips between play and pause on later ones. The message is taken by
// value because the coroutine outlives the caller's expression. Loading stays set across the wait,
// which makes a second tap on the same bubble return at once.
QCoro::Task<void> ChatAudioPlayback::toggle(ChatMessage message)
{
    const QString id = message.clientMsgId;
    if (disposed_ || message.status == QLatin1String("pending") || message.status == QLatin1String("failed") ||
        !message.media || message.media->url.trimmed().isEmpty())
        co_return;
    if (Entry *running = entryOf(id); running && running->loading)
        co_return;
    QPointer<ChatAudioPlayback> self(this);
    // The entry is held by this call: a dispose meanwhile takes it from the store, and the
    // call then sees that it is no longer the store's.
    std::shared_ptr<Entry> entry = entries_.value(id);
    if (!entry) {
        ensure(id);
        entry = entries_.value(id);
    }
    // True only while this object lives and the store still holds this very entry; after dispose
    // the lookup gives null, which differs from the held pointer.
    const auto stillOurs = [&self, &entry, id] { return self && self->entries_.value(id) == entry; };
    entry->clipSeconds = chatAudioClipSeconds(message);
    entry->loading = true;
    entry->error.reset();
    Q_EMIT changed(id);

    media::VoiceFilePlayer *involved = nullptr;
    bool failed = false;
    try {
        if (!entry->player) {
            auto resolve = resolvePlayback(message);
            const media::VoicePlaybackReady ready = co_await resolve;
            // The object may have been destroyed during the wait, so no member may be touched
            // before this check.
            if (!stillOurs())
                co_return;
            if (!ready.path || ready.path->isEmpty()) {
                showPlayError(id, ready.error.value_or(QString()));
                entry->loading = false;
                Q_EMIT changed(id);
                co_return;
            }
            std::unique_ptr<media::VoiceFilePlayer> player = players_ ? players_() : nullptr;
            if (!player)
                throw std::runtime_error("no voice player");
            // Remembers which player this call was working with, so a failure below releases that
            // one and no other.
            involved = player.get();
            entry->player = std::move(player);
            entry->player->open(*ready.path);
            QPointer<ChatAudioPlayback> guard = self;
            entry->player->setOnEnded([guard, id] {
                if (guard)
                    guard->onEnded(id);
            });
            entry->player->setOnError([guard, id](const QString &text) {
                if (guard)
                    guard->onPlayerError(id, text);
            });
        }
        involved = entry->player.get();
        if (entry->playing) {
            entry->player->pause();
            // Pausing keeps the elapsed time and the wave count, so the next play goes on from
            // there.
            stopClock(*entry, false);
            entry->playing = false;
        } else {
            entry->player->play();
            entry->playing = true;
            startClock(id);
        }
    } catch (...) {
        // Only noted here: whether the entry is still ours has to be settled before the failure is
        // shown.
        failed = true;
    }
    if (!stillOurs())
        co_return;
    if (failed) {
        // Without a player the entry lands its clip again on the next tap.
        if (involved && entry->player.get() == involved)
            discardPlayer(*entry);
        showPlayError(id, media::kVoicePlayFailedText);
    }
    entry->loading = false;
    Q_EMIT changed(id);
}

void ChatAudioPlayback::startClock(const QString &clientMsgId)
{
    Entry *entry = entryOf(clientMsgId);
    if (!entry)
        return;
    // The old timers are replaced, so one clock and one wave run per entry. The counters are left
    // alone for a resume.
    entry->clock.reset();
    entry->wave = timers_.createTimer([this, clientMsgId] { onWaveTick(clientMsgId); });
    entry->wave->start(std::chrono::milliseconds(kWaveStepMs));
    entry->clock = timers_.createTimer([this, clientMsgId] { onClockTick(clientMsgId); });
    entry->clock->start(std::chrono::milliseconds(kClockStepMs));
}

void ChatAudioPlayback::stopClock(Entry &entry, bool reset)
{
    entry.clock.reset();
    entry.wave.reset();
    if (reset) {
        entry.elapsedMs = 0;
        entry.waveTicks = 0;
    }
}

void ChatAudioPlayback::onClockTick(const QString &clientMsgId)
{
    Entry *entry = entryOf(clientMsgId);
    if (!entry || !entry->playing)
        return;
    // Each tick adds a fixed step and starts the timer again. A 3 second clip ends on tick 15,
    // when the count reaches 3000.
    entry->elapsedMs += kClockStepMs;
    // A clip without a length is ended only by its player.
    if (entry->clipSeconds > 0 && entry->elapsedMs >= qint64(entry->clipSeconds) * 1000) {
        onEnded(clientMsgId);
        return;
    }
    entry->clock->start(std::chrono::milliseconds(kClockStepMs));
    Q_EMIT changed(clientMsgId);
}

void ChatAudioPlayback::onWaveTick(const QString &clientMsgId)
{
    Entry *entry = entryOf(clientMsgId);
    if (!entry || !entry->playing || !entry->wave)
        return;
    ++entry->waveTicks;
    entry->wave->start(std::chrono::milliseconds(kWaveStepMs));
    Q_EMIT changed(clientMsgId);
}

void ChatAudioPlayback::onEnded(const QString &clientMsgId)
{
    Entry *entry = entryOf(clientMsgId);
    // The clock and the player can both report the end of a clip; the first clears playing and the
    // second stops here.
    if (!entry || !entry->playing)
        return;
    stopClock(*entry, true);
    entry->playing = false;
    Q_EMIT changed(clientMsgId);
}

void ChatAudioPlayback::onPlayerError(const QString &clientMsgId, const QString &text)
{
    showPlayError(clientMsgId, text);
    Entry *entry = entryOf(clientMsgId);
    if (!entry || !entry->player)
        return;
    // The player is still inside its own callback: it is released from the event loop, and
    // the next tap lands the clip again.
    media::VoiceFilePlayer *failing = entry->player.get();
    // The pointer is only compared, never followed, since the player may be gone by then. A player
    // that has been replaced, or one that a toggle is busy with, is left alone. With this object
    // as context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, clientMsgId, failing] {
            Entry *now = entryOf(clientMsgId);
            if (now && now->player.get() == failing && !now->loading)
                discardPlayer(*now);
        },
        Qt::QueuedConnection);
}

void ChatAudioPlayback::showPlayError(const QString &clientMsgId, const QString &text)
{
    Entry *entry = entryOf(clientMsgId);
    if (!entry)
        return;
    // An error returns the bubble to its start: elapsed time and wave count go to zero, while the
    // player is left for the caller to deal with.
    stopClock(*entry, true);
    entry->playing = false;
    entry->error = media::voicePlayErrorText(text);
    Q_EMIT changed(clientMsgId);
}

} // namespace orvane

#include "moc_chat_audio_playback.cpp"
