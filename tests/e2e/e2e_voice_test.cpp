// A voice message through the program's real main windows on the development server: Alice
// holds the hold-to-talk control of her composer while a WAV plays into the recorder, lets go,
// and Bob's open chat shows the voice bubble, whose clip lands on his side byte for byte.
#include "e2e_two_users_fixture.h"

#include "app/root/ovix_app.h"
#include "chat/chat_run_services.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "core/base/private_temp.h"
#include "media/av/av_probe.h"
#include "media/av/pcm_source.h"
#include "media/av/wav_pcm_input.h"
#include "media/voice/voice_playback.h"
#include "run_task.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

namespace orvane::test {
namespace {

using TwoUsersVoice = TwoUsersEndToEndTest;

QWidget *shownVoiceChild(const TwoUsersEngine &engine, const QString &name)
{
    for (auto *widget : engine.root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The recordings in the private temporary folder, by path.
QSet<QString> voiceTempFiles()
{
    QSet<QString> paths;
    const QDir folder(privateTempDir());
    for (const QString &name : folder.entryList({QStringLiteral("v_*.m4a")}, QDir::Files))
        paths.insert(folder.filePath(name));
    return paths;
}

QByteArray sha256(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// The program's recorders take their sound from a WAV played on the test's timers for as long
// as this lives, and measure it on the test's clock.
class WavMicrophone
{
public:
    WavMicrophone(QString path, ManualTime &time)
    {
        media::PcmInputOverride override;
        override.makeInput = [path = std::move(path), &time] { return std::make_unique<media::WavPcmInputPort>(path, time); };
        override.clock = &time;
        media::setPcmInputOverride(std::move(override));
    }
    ~WavMicrophone() { media::setPcmInputOverride(std::nullopt); }
    WavMicrophone(const WavMicrophone &) = delete;
    WavMicrophone &operator=(const WavMicrophone &) = delete;
};

TEST_F(TwoUsersVoice, AClipHeldAndRecordedFromAWavReachesThePeerWhoLandsTheSameBytes)
{
    // 2.4 s of a tone, played into the microphone at 16 kHz mono; the pages make their
    // recorders as they open.
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QString wav = disk.filePath(QStringLiteral("tone.wav"));
    {
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(media::pcm16WavBytes(media::toneSamples(2.4, 440, 0.5, 16000, 1), 16000, 1));
    }
    WavMicrophone microphone(wav, time);

    const QString greeting = QStringLiteral("说句话给我听听");
    registerAliceAndBob(greeting);
    ASSERT_NO_FATAL_FAILURE(startAliceAndBob());
    ASSERT_NO_FATAL_FAILURE(openEachOther(greeting));

    // Alice swaps her text field for the hold-to-talk control.
    ChatPage *alicesChat = openChat(*alice);
    auto *voiceButton = alicesChat->findChild<QWidget *>(QStringLiteral("dskComposerVoice"));
    ASSERT_TRUE(voiceButton) << "the composer offers voice";
    QTest::mouseClick(voiceButton, Qt::LeftButton);
    QWidget *hold = nullptr;
    ASSERT_TRUE(waitFor([&] { return (hold = shownVoiceChild(*alice, QStringLiteral("chatHoldToTalk"))) != nullptr; }))
        << "the voice button shows the hold-to-talk control";
    shoot(*alice, QStringLiteral("21-alice-voice-mode"));

    // She holds it for 2.4 s of the program's time; the recording grows in the private folder.
    alice->root->activateWindow();
    const QSet<QString> before = voiceTempFiles();
    const Instant pressedAt = time.nowMicros();
    QTest::mousePress(hold, Qt::LeftButton, {}, hold->rect().center());
    QString recording;
    const bool recorded2400 = waitFor([&] {
        const QSet<QString> made = voiceTempFiles() - before;
        if (made.size() == 1)
            recording = *made.begin();
        return !recording.isEmpty() && time.nowMicros() - pressedAt >= 2'400'000;
    });
    shoot(*alice, QStringLiteral("22-alice-holding"));
    ASSERT_TRUE(recorded2400) << "a recording starts on the press";
    QTest::mouseRelease(hold, Qt::LeftButton, {}, hold->rect().center());

    // The release closes the clip; the send reads it before it goes, so it is whole here.
    const QByteArray recorded = readFileBytesSync(recording);
    ASSERT_FALSE(recorded.isEmpty()) << recording.toStdString();
    const media::AvProbeResult probed = runTask(media::probeAvBytes(recorded, QStringLiteral("clip.m4a")));
    EXPECT_EQ(probed.durationSeconds, 2);
    EXPECT_EQ(probed.width, 0) << "a voice clip has no picture";

    // Bob's open chat shows the voice bubble, and Alice's file is gone once it went out.
    QString key;
    ASSERT_TRUE(waitFor([&] {
        for (const SpokenChatRow &row : chatRows(*bob)) {
            if (row.spoken.startsWith(QStringLiteral("对方")) && row.spoken.contains(QStringLiteral("语音")))
                key = row.key;
        }
        return !key.isEmpty();
    })) << "Bob's chat shows the voice row";
    const QString id = key.mid(QStringLiteral("chatBubble-").size());
    EXPECT_TRUE(waitFor([&] { return showsPart(*bob, QStringLiteral("chatAvPlay-") + id); }))
        << "the voice bubble offers playing";
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(recording); })) << "the sent clip's temporary file is deleted";
    shoot(*bob, QStringLiteral("23-bob-sees-voice"));
    shoot(*alice, QStringLiteral("23-alice-sent-voice"));

    SharedChatMessage theirs;
    for (const SharedChatMessage &message : openChat(*bob)->state().messages()) {
        if (message->isAudio() && message->media)
            theirs = message;
    }
    ASSERT_TRUE(theirs) << "Bob's page holds the audio message";
    EXPECT_TRUE(theirs->media->name.startsWith(QStringLiteral("v_"))) << theirs->media->name.toStdString();
    EXPECT_TRUE(theirs->media->name.endsWith(QStringLiteral(".m4a"))) << theirs->media->name.toStdString();

    // Played on Bob's side, as a tap on the bubble lands it: through his run's chat-file cache.
    media::ChatFileCache &bobsFiles = *bob->root->services().chat->files;
    const media::VoicePlaybackReady landed =
        runTask(media::landVoiceForPlayback(bobsFiles, theirs->media, false), std::chrono::seconds(30));
    ASSERT_TRUE(landed.ok()) << landed.error.value_or(QString()).toStdString();
    EXPECT_NE(*landed.path, recording) << "the peer's copy is its own";
    const QByteArray played = readFileBytesSync(*landed.path);
    EXPECT_EQ(played.size(), recorded.size());
    EXPECT_EQ(sha256(played), sha256(recorded)) << "Bob lands the bytes Alice recorded";
}

} // namespace
} // namespace orvane::test
