#pragma once

#include "chat/chat_alert_store.h"
#include "core/base/time_source.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

// Plays one packaged sound by its asset path. The program's plays through the audio output;
// tests give one that records what it was asked to play.
class SoundBackend
{
public:
    virtual ~SoundBackend() = default;
    // Starts the sound from its beginning and returns at once; never fails (a machine
    // without audio stays silent).
    virtual void play(const QString &asset) = 0;
};

// The audio output through Qt Multimedia: one player per asset, made on first use and kept
// for the life of the process.
std::unique_ptr<SoundBackend> createAudioSoundBackend();

// The qrc address of a packaged sound asset ("sounds/friend_request.wav").
QString soundAssetUrl(const QString &asset);

struct SoundServiceDeps
{
    std::unique_ptr<SoundBackend> backend; // the audio output when none
    const Clock *clock = nullptr;          // a monotonic clock when none
    // Whether the application is in the foreground; the application's state when none.
    std::function<bool()> foreground;
};

// The client's two sounds, as callers see them. Each answers true when its sound was handed to
// the output; neither ever fails.
class SoundServicePort
{
public:
    virtual ~SoundServicePort() = default;

    // A new message of a conversation: silent when it is muted or its sound switch is off.
    // `unusedFlag` is taken for the callers' sake and not read.
    virtual bool playMessage(bool muted, bool unusedFlag, ChatAlertPrefs prefs) = 0;
    // A friend request, decided by the sound switch of `prefs`; `audibleInBackground` lets it
    // sound while the program is not in front.
    virtual bool playFriendRequest(bool audibleInBackground, ChatAlertPrefs prefs) = 0;
    bool playFriendRequest(bool audibleInBackground = false)
    {
        return playFriendRequest(audibleInBackground, ChatAlertPrefs{});
    }
};

// Plays nothing: the test harness's sounds.
class SilentSoundService final : public SoundServicePort
{
public:
    using SoundServicePort::playFriendRequest;
    bool playMessage(bool, bool, ChatAlertPrefs) override { return false; }
    bool playFriendRequest(bool, ChatAlertPrefs) override { return false; }
};

// The client's sounds. A sound is dropped when the same one started less than 2 s before
// (each sound on its own), and, unless the caller says it must be heard in the background,
// while the application is not in the foreground.
class SoundService final : public SoundServicePort
{
public:
    static inline const QString kMessageAsset = QStringLiteral("sounds/message.wav");
    static inline const QString kFriendRequestAsset = QStringLiteral("sounds/friend_request.wav");
    static constexpr Instant kRepeatGapMicros = 2'000'000;

    explicit SoundService(SoundServiceDeps deps = {});
    ~SoundService() override;

    // One per process: the repeat gap holds across every window and screen that rings, and
    // the audio players are kept for good, so callers in different owners share this one.
    // Under the test harness (ORVANE_TEST_HARNESS "true") it is silent.
    static SoundServicePort &instance();

    using SoundServicePort::playFriendRequest;
    bool playMessage(bool muted, bool unusedFlag, ChatAlertPrefs prefs) override;
    bool playFriendRequest(bool audibleInBackground, ChatAlertPrefs prefs) override;

private:
    bool play(const QString &asset, bool ignoreForeground);

    std::unique_ptr<SoundBackend> backend_;
    const Clock &clock_;
    std::function<bool()> foreground_;
    QHash<QString, Instant> lastStarts_;
};

} // namespace orvane
