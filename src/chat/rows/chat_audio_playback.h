#pragma once

#include "chat/rows/chat_row_layout.h"
#include "core/records/chat_message.h"
#include "media/voice/voice_playback.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Timer;
class TimerSource;
namespace media {
class VoiceFilePlayer;
}

// The playback of the voice bubbles of one chat page, keyed by client message id: each
// bubble's player (made on its first good play and kept for later taps), its playing and
// loading flags, its error, its elapsed time on a 200 ms clock and its 900 ms wave. Rows are
// painted, so the state lives here and `changed` names the one row to paint again. Each
// bubble plays on its own; starting one does not pause another.
class ChatAudioPlayback : public QObject
{
    Q_OBJECT
public:
    // A playable local file for a voice message, or the text to show.
    using Landing = std::function<QCoro::Task<media::VoicePlaybackReady>(ChatMessage message)>;
    using PlayerFactory = std::function<std::unique_ptr<media::VoiceFilePlayer>()>;

    static constexpr int kClockStepMs = 200;
    // The wave runs through its three phases in 900 ms.
    static constexpr int kWaveStepMs = 300;

    ChatAudioPlayback(Landing landing, PlayerFactory players, TimerSource &timers, QObject *parent = nullptr);
    ~ChatAudioPlayback() override;

    // Where clips land and what plays them (tests put fakes here).
    void setLanding(Landing landing) { landing_ = std::move(landing); }
    void setPlayerFactory(PlayerFactory players) { players_ = std::move(players); }

    // What the bubble of this message paints now.
    ChatRowMediaState stateOf(const ChatMessage &message) const;
    // Play or pause (also the failure line's "重试"). Nothing for a pending or failed message
    // or one without a URL, nor while this bubble is getting ready.
    QCoro::Task<void> toggle(ChatMessage message);
    // Stops every clip and releases every player; later results are dropped.
    void dispose();

Q_SIGNALS:
    void changed(const QString &clientMsgId);

private:
    struct Entry;
    Entry *entryOf(const QString &clientMsgId) const;
    Entry &ensure(const QString &clientMsgId);
    void startClock(const QString &clientMsgId);
    void stopClock(Entry &entry, bool reset);
    void onClockTick(const QString &clientMsgId);
    void onWaveTick(const QString &clientMsgId);
    void onEnded(const QString &clientMsgId);
    void showPlayError(const QString &clientMsgId, const QString &text);
    void onPlayerError(const QString &clientMsgId, const QString &text);
    void discardPlayer(Entry &entry);
    QCoro::Task<media::VoicePlaybackReady> resolvePlayback(ChatMessage message);

    Landing landing_;
    PlayerFactory players_;
    TimerSource &timers_;
    QHash<QString, std::shared_ptr<Entry>> entries_;
    bool disposed_ = false;
};

} // namespace orvane
